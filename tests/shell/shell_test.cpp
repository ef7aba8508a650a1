#include "support/gui.h"

#include "access/userregistry.h"

#include "content/contenttable.h"
#include "content/documentviewer.h"
#include "desktop/application.h"
#include "desktop/controls.h"
#include "desktop/look.h"
#include "desktop/placement.h"
#include "platform/commandline.h"
#include "shell/titlescreen.h"
#include "shell/viewtable.h"

#include <algorithm>
#include <vector>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#if __has_include(<QWebEngineView>)
#include <QWebEnginePage>
#include <QWebEngineView>
#define HAVE_BROWSER 1
#endif

using larendo::shell::TitleScreen;
using larendo::shell::ViewSwitch;

namespace {

const View kPanels[] = {View::Content, View::Progress, View::Test, View::SignIn, View::TestLog, View::Settings};

// What each view change shows and hides, as each is documented; panels a row
// does not name keep their flag.
struct ExpectedSwitch {
    ViewSwitch trigger;
    std::vector<View> shown;
    std::vector<View> hidden;
};

const ExpectedSwitch kExpectedSwitches[] = {
    {ViewSwitch::FirstShow, {View::SignIn}, {View::Content, View::Progress, View::Test, View::TestLog}},
    {ViewSwitch::Document, {View::Content}, {View::Progress, View::Test, View::SignIn, View::TestLog}},
    {ViewSwitch::MethodologyBack, {View::Content}, {View::Settings}},
    {ViewSwitch::SignedIn, {View::Content}, {View::Progress, View::Test, View::SignIn, View::TestLog}},
    {ViewSwitch::BackToSignIn, {View::SignIn}, {}},
    {ViewSwitch::TestStart, {View::Test}, {View::Content, View::Progress, View::SignIn, View::TestLog}},
    {ViewSwitch::Progress, {View::Progress}, {View::Content, View::Test, View::SignIn}},
    {ViewSwitch::ProgressBack, {View::Content}, {View::Progress, View::Test, View::SignIn, View::TestLog}},
    {ViewSwitch::TestLog, {View::TestLog}, {View::Content, View::Progress, View::Test, View::SignIn}},
    {ViewSwitch::TestLogBack, {View::Content}, {View::Progress, View::Test, View::SignIn, View::TestLog}},
    {ViewSwitch::Settings, {View::Settings}, {View::Content, View::Progress, View::Test, View::SignIn, View::TestLog}},
    {ViewSwitch::SettingsBack, {View::Content}, {View::Settings}},
    {ViewSwitch::SignOut,
     {View::SignIn},
     {View::Content, View::Progress, View::Test, View::TestLog, View::Settings}}, // the sign-in view alone, as at start
};

const ExpectedSwitch &expectedSwitch(ViewSwitch trigger)
{
    for (const ExpectedSwitch &row : kExpectedSwitches) {
        if (row.trigger == trigger)
            return row;
    }
    ADD_FAILURE() << "no expected row for trigger " << int(trigger);
    return kExpectedSwitches[0];
}

// The flag a panel should have after a row ran on a panel whose flag was before.
bool flagAfter(const ExpectedSwitch &row, View panel, bool before)
{
    const auto named = [&](const std::vector<View> &panels) {
        return std::find(panels.begin(), panels.end(), panel) != panels.end();
    };
    return named(row.shown) ? true : named(row.hidden) ? false : before;
}

// The browser commits a navigation asynchronously: wait until it shows the path.
QString browserPathAfterLoad(larendo::content::DocumentViewer *viewer, const QString &expected)
{
    (void)waitUntil([&] { return viewer->page().toLocalFile() == expected; }, 10000);
    return viewer->page().toLocalFile();
}

// A one-page PDF document.
const QByteArray kSmallPdf = "%PDF-1.4\n"
                             "1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                             "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                             "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n"
                             "trailer<</Root 1 0 R>>\n%%EOF\n";

} // namespace

class Shell : public GuiTest {};

TEST_F(Shell, StartsWithTheSignInViewAndTheOpenMenus)
{
    start();
    EXPECT_EQ(frontView(), View::SignIn);
    EXPECT_EQ(visibleMenu(), (QStringList{QStringLiteral("Методические материалы"), QStringLiteral("Презентации"),
                                          QStringLiteral("Книги"), QStringLiteral("На форму авторизации"),
                                          QStringLiteral("Помощь"), QStringLiteral("Выход")}));
    EXPECT_TRUE(shown(View::SignIn));
    for (const View p : {View::Content, View::Progress, View::Test, View::TestLog, View::Settings})
        EXPECT_FALSE(shown(p)) << p;
    EXPECT_EQ(ui().adminLoginEdit->text(), QStringLiteral("admin"));
    EXPECT_EQ(ui().testLogPathEdit->text(), QStringLiteral("log.txt"));
    EXPECT_TRUE(messages.empty());
    // Every submenu item carries a picture.
    for (QAction *top : mainWindow->menuBar()->actions()) {
        if (!top->menu())
            continue;
        for (QAction *sub : top->menu()->actions())
            EXPECT_FALSE(sub->icon().isNull()) << sub->objectName().toStdString();
    }
}

TEST_F(Shell, EachViewChangeSetsOnlyThePanelsItNames)
{
    start();
    const bool mixes[][6] = {{true, false, true, false, true, false},
                             {false, true, false, true, false, true},
                             {true, true, true, true, true, true},
                             {false, false, false, false, false, false}};
    for (const ExpectedSwitch &row : kExpectedSwitches) {
        for (const auto &mix : mixes) {
            for (int i = 0; i < 6; ++i)
                setShown(kPanels[i], mix[i]);
            mainWindow->switchViews(row.trigger);
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(shown(kPanels[i]), flagAfter(row, kPanels[i], mix[i]))
                    << "row " << int(row.trigger) << " " << int(kPanels[i]);
        }
    }
}

// Handlers reached from the menu and the views' buttons, each against its row.
TEST_F(Shell, HandlersSwitchViewsByTheirRow)
{
    start();
    struct Case {
        const char *name;
        std::function<void()> act;
        ViewSwitch row;
    };
    const Case cases[] = {
        {"document", [&] { trigger("N13"); }, ViewSwitch::Document},
        {"help", [&] { trigger("N27"); }, ViewSwitch::Document},
        {"N17", [&] { trigger("N17"); }, ViewSwitch::MethodologyBack},
        {"sign-in-form", [&] { trigger("NaFormuAvtorizazii"); }, ViewSwitch::BackToSignIn},
        {"settings", [&] { trigger("Ntun"); }, ViewSwitch::Settings},
        {"settings-back", [&] { click(ui().settingsBackButton); }, ViewSwitch::SettingsBack},
        {"log-back", [&] { click(ui().testLogBackButton); }, ViewSwitch::TestLogBack},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (bool start : {true, false}) {
            for (const View p : kPanels)
                setShown(p, start);
            c.act();
            const ExpectedSwitch &row = expectedSwitch(c.row);
            for (const View p : kPanels)
                EXPECT_EQ(shown(p), flagAfter(row, p, start)) << int(p);
        }
    }
}

TEST_F(Shell, SettingsViewStaysInFrontOfDocuments)
{
    start();
    trigger("Ntun");
    trigger("N13");
    EXPECT_EQ(frontView(), View::Settings);
    click(ui().settingsBackButton);
    EXPECT_EQ(frontView(), View::Content);
    // Before sign-in a document hides the sign-in view; the menu item brings it back in front.
    trigger("NaFormuAvtorizazii");
    EXPECT_EQ(frontView(), View::SignIn);
    EXPECT_TRUE(shown(View::Content));
}

// Each document item asks the browser for its file, found on disk whatever the
// letter case; the address is taken as the window sends it, not after a load.
TEST_F(Shell, EveryContentItemAsksForItsFileWhateverItsCase)
{
    // The course folder's names differ in letter case from the table.
    ASSERT_TRUE(QDir().rename(path(QStringLiteral("data")), path(QStringLiteral("DATA"))));
    QFile::remove(path(QStringLiteral("DATA/help/sod.htm")));
    QStringList onDisk;
    for (const larendo::content::DocumentItem &d : larendo::content::documentItems()) {
        QString relative = QString::fromLatin1(d.target).mid(1).replace(u'\\', u'/');
        QStringList parts = relative.split(u'/');
        parts[0] = parts[0].toUpper();         // DATA
        parts.last() = parts.last().toUpper(); // SOD.HTM
        relative = parts.join(u'/');
        writeFile(relative, "<html><body>page</body></html>");
        onDisk.append(relative);
    }
    start();
    std::vector<QUrl> requested;
    mainWindow->views()->content()->setNavigator([&](const QUrl &url) { requested.push_back(url); });
    int i = 0;
    for (const larendo::content::DocumentItem &d : larendo::content::documentItems()) {
        SCOPED_TRACE(d.item);
        requested.clear();
        setShown(View::TestLog, true);
        trigger(d.item);
        ASSERT_EQ(requested.size(), 1u);
        // Windows finds a file in any letter case; elsewhere the name must be the one on disk.
        const QString asked = requested[0].toLocalFile(), expected = path(onDisk[i++]);
#ifdef Q_OS_WIN
        EXPECT_EQ(asked.compare(expected, Qt::CaseInsensitive), 0) << asked.toStdString();
#else
        EXPECT_EQ(asked, expected);
#endif
        EXPECT_TRUE(shown(View::Content));
        EXPECT_FALSE(shown(View::TestLog));
    }
    for (const larendo::content::PresentationItem &p : larendo::content::presentationItems()) {
        const View frontBefore = frontView();
        trigger(p.item);
        EXPECT_EQ(frontView(), frontBefore);
    }
    ASSERT_EQ(startedPrograms.size(), 3u);
    EXPECT_EQ(startedPrograms[2], ansi("C:\\Program Files (x86)\\Microsoft Office\\Office14\\POWERPNT.EXE /s "
                                       "Data\\prezent\\Методология научного исследования.pps"));
}

// The PDF book of the menu shows in the window where the build has Qt PDF
// (elsewhere the system's PDF program opens it: viewer_tests).
TEST_F(Shell, ThePdfBookShowsInTheWindow)
{
    if (!larendo::content::showsPdfInside())
        GTEST_SKIP() << "no PDF view in this build";
    writeFile(QStringLiteral("data/info/nwpi293.pdf"), kSmallPdf);
    QList<QUrl> outside;
    larendo::content::setOutsideOpener([&](const QUrl &url) {
        outside.append(url);
        return true;
    });
    start();
    trigger("N28"); // the viewer is made as its view comes in front
    larendo::content::setOutsideOpener({});
    EXPECT_EQ(documents()->page().toLocalFile(), path(QStringLiteral("data/info/nwpi293.pdf")));
    EXPECT_TRUE(outside.isEmpty());
    EXPECT_EQ(frontView(), View::Content);
}

// Text draws without GL: the viewer stays in the window whatever view is in
// front, and the window keeps its native window (a new one flickers, and
// moves a screen reader's focus).
TEST_F(Shell, TheViewerOfTextStaysInTheWindow)
{
    start();
    const auto inWindow = [&] { return browser() && browser()->parent() == ui().contentView; };
    trigger("N13");
    ASSERT_TRUE(inWindow());
    const WId native = mainWindow->winId();
    trigger("Ntun");
    EXPECT_TRUE(inWindow());
    trigger("NaFormuAvtorizazii");
    EXPECT_TRUE(inWindow());
    QTest::qWait(0);
    EXPECT_EQ(mainWindow->winId(), native);
    EXPECT_EQ(frontView(), View::SignIn);
}

#ifdef HAVE_BROWSER
// The browser engine draws through GL: once it has shown a page, the viewer is
// in the window only while its view is in front, so the other views repaint
// plainly; its page stays loaded meanwhile.
TEST_F(Shell, TheBrowserLeavesTheWindowForTheViewsWithATextCursor)
{
    if (!larendo::content::hasBrowser())
        GTEST_SKIP() << "no browser engine in this build";
    writeFile(QStringLiteral("data/prak/sillabus.htm"), "<p id=p></p><script>p.textContent = 'x'</script>");
    start();
    const auto inWindow = [&] {
        return browser() && browser()->parent() == ui().contentView && !browser()->isHidden();
    };
    EXPECT_FALSE(inWindow());
    trigger("N13"); // a page that needs the engine
    EXPECT_TRUE(inWindow());
    EXPECT_TRUE(documents()->drawsThroughGl());
    trigger("Ntun");
    EXPECT_FALSE(inWindow());
    click(ui().settingsBackButton);
    EXPECT_TRUE(inWindow());
    trigger("NaFormuAvtorizazii"); // in front of the content view, which stays shown behind it
    EXPECT_FALSE(inWindow());
    EXPECT_TRUE(shown(View::Content));
    QTest::qWait(0); // the window's new native window
    EXPECT_TRUE(mainWindow->isVisible());
    EXPECT_EQ(frontView(), View::SignIn);
}
#endif

// The viewer is made only for a page to show: neither the sign-in view nor the
// settings view has one.
TEST_F(Shell, TheBrowserIsMadeWithTheStartPageWhenItsViewFirstComesInFront)
{
    start();
    EXPECT_EQ(browser(), nullptr);
    trigger("Ntun"); // the settings view: a view that would send the browser engine out
    EXPECT_EQ(browser(), nullptr);
    click(ui().settingsBackButton);
    mainWindow->switchViews(larendo::shell::ViewSwitch::SignedIn);
    ASSERT_NE(browser(), nullptr);
    const QString expected = path(QStringLiteral("data/help/sod.htm"));
    EXPECT_EQ(browserPathAfterLoad(documents(), expected).toStdString(), expected.toStdString());
}

TEST_F(Shell, ExitAndCloseButtonAskTheSameQuestion)
{
    start();
    answers = {larendo::desktop::MessageAnswer::Cancel, larendo::desktop::MessageAnswer::Cancel};
    trigger("Ne");
    mainWindow->close();
    ASSERT_EQ(messages.size(), 2u);
    for (const larendo::desktop::Message &m : messages) {
        EXPECT_EQ(m.text, QStringLiteral("Вы действительно хотите выйти из программы?"));
        EXPECT_EQ(m.kind, larendo::desktop::MessageKind::Warning);
        EXPECT_EQ(m.buttons, larendo::desktop::MessageButtons::OkCancel);
    }
    EXPECT_TRUE(mainWindow->isVisible());
    EXPECT_EQ(frontView(), View::SignIn);
    mainWindow->close(); // OK this time
    EXPECT_FALSE(mainWindow->isVisible());
}

TEST_F(Shell, MissingUserListIsEmptyUnreadableOneStopsTheShowHandler)
{
    start();
    EXPECT_EQ(ui().userChooser->count(), 0);
    EXPECT_TRUE(messages.empty());
    QDir().mkdir(path(QStringLiteral("users"))); // exists, cannot be read as a file
    start();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, larendo::desktop::MessageKind::Error);
    EXPECT_EQ(messages[0].caption, larendo::desktop::kApplicationTitle);
    EXPECT_TRUE(messages[0].text.startsWith(
        QStringLiteral("Cannot open file \"%1\". ").arg(native(path(QStringLiteral("users"))))));
    EXPECT_TRUE(messages[0].text.endsWith(u'.'));
    EXPECT_TRUE(ui().adminLoginEdit->text().isEmpty()); // the settings were not read
    EXPECT_EQ(frontView(), View::SignIn);
}

TEST_F(Shell, UserListIsReadAtTheFirstShowingOnly)
{
    for (const char *name : {"Иванов", "Петров", "Сидоров"})
        larendo::access::registerUser(course(), ansi(name), "pw");
    writeFile(QStringLiteral("users"), ansi("Иванов\r\nПетров\rСидоров"));
    start();
    auto *combo = ui().userChooser;
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(2), QStringLiteral("Сидоров"));
    EXPECT_EQ(combo->currentIndex(), -1); // nobody is chosen
    writeFile(QStringLiteral("users"), "one\r\n");
    mainWindow->hide();
    mainWindow->show();
    EXPECT_EQ(combo->count(), 3);
}

TEST_F(Shell, MissingSettingsFileIsReportedAfterTheSignInViewIsReady)
{
    QFile::remove(path(QStringLiteral("data/info/tumb.db")));
    start();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("File not found."));
    EXPECT_EQ(frontView(), View::SignIn);
    EXPECT_FALSE(item("N0")->isVisible());
    // Unread settings name no administrator, not even one of an empty login and password.
    EXPECT_TRUE(ui().adminLoginEdit->text().isEmpty());
    click(ui().signInButton);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, QStringLiteral("Проверьте правильность имени и пароля!"));
    EXPECT_FALSE(session->signedIn());
}

TEST_F(Shell, ResizingGrowsEveryView)
{
    start();
    mainWindow->resize(1200, 900);
    QCoreApplication::processEvents();
    const QSize client = mainWindow->centralWidget()->size();
    auto *stack = mainWindow->findChild<QStackedWidget *>(QStringLiteral("ClientArea"));
    for (const View p : {View::Content, View::Progress, View::Test, View::TestLog, View::Settings, View::SignIn}) {
        stack->setCurrentWidget(view(p)); // as the view in front
        QCoreApplication::processEvents();
        EXPECT_EQ(view(p)->size(), client) << p;
    }
    // A view drawn in fixed places stands in the middle of the larger window.
    const QWidget *heading = ui().signInView->findChild<QWidget *>(QStringLiteral("Label37"));
    ASSERT_TRUE(heading);
    EXPECT_GT(heading->x(), 200 + 100); // drawn at 200
    mainWindow->resize(940, 780);
    QCoreApplication::processEvents();
    EXPECT_LT(heading->x(), 200 + 100);
}

TEST_F(Shell, TitleScreenShowsTheMainWindowWhenItCloses)
{
    using namespace std::chrono_literals;
    struct Case {
        const char *name;
        bool byUser;
        std::chrono::milliseconds shownFor;
    };
    // The timer's case waits a shortened time; the user closes long before the three seconds.
    for (const Case &c : {Case{"timer", false, 300ms}, Case{"user", true, 3s}}) {
        SCOPED_TRACE(c.name);
        create();
        TitleScreen title(mainWindow.get(), c.shownFor);
        QTimer::singleShot(0, &title, [&] {
            EXPECT_TRUE(title.isVisible());
            EXPECT_FALSE(mainWindow->isVisible());
            if (c.byUser)
                title.close();
        });
        QElapsedTimer clock;
        clock.start();
        title.exec();
        EXPECT_TRUE(mainWindow->isVisible());
        EXPECT_FALSE(title.isVisible());
        if (c.byUser)
            EXPECT_LT(clock.elapsed(), 2500);
        else
            EXPECT_GE(clock.elapsed(), 250);
        EXPECT_EQ(frontView(), View::SignIn); // FormShow has run
    }
    create();
    const TitleScreen plain(mainWindow.get());
    auto *timer = plain.findChild<QTimer *>(QStringLiteral("Timer1"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 3000); // three seconds unless told otherwise
}

// The program's order: the title screen first, needing nothing; the windows
// made once it is drawn, while it is shown; the main window when it closes.
TEST_F(Shell, WindowsMadeOnceTheTitleScreenIsDrawnComeWhenItCloses)
{
    TitleScreen title(nullptr, std::chrono::milliseconds(300));
    int drawn = 0;
    QObject::connect(&title, &TitleScreen::drawn, &title, [&] {
        ++drawn;
        EXPECT_TRUE(title.isVisible());
        create();
        title.setMainWindow(mainWindow.get());
    });
    title.exec();
    EXPECT_EQ(drawn, 1);
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_TRUE(mainWindow->isVisible());
    EXPECT_EQ(frontView(), View::SignIn);
}

TEST_F(Shell, InformationWindows)
{
    start();
    for (int i = 0; i < 2; ++i) {
        QTimer::singleShot(0, about.get(), [&] {
            EXPECT_TRUE(about->isModal() && about->isVisible());
            EXPECT_EQ(about->windowTitle(), QStringLiteral("О программе"));
            QTest::keyClick(about.get(), Qt::Key_Return); // "Закрыть" is the default button
        });
        trigger("N26");
        EXPECT_FALSE(about->isVisible());
    }
    trigger("N15");
    trigger("N15");
    EXPECT_TRUE(authorWindow->isVisible());
    EXPECT_EQ(QApplication::topLevelWidgets().count(authorWindow.get()), 1);
    trigger("N13"); // the main window keeps working
    EXPECT_TRUE(shown(View::Content));
    mainWindow->close();
    EXPECT_FALSE(authorWindow->isVisible());
}

TEST_F(Shell, AboutDialogNamesTheCourseFolderInUse)
{
    start();
    auto *line = about->findChild<QLabel *>(QStringLiteral("Label6"));
    ASSERT_NE(line, nullptr);
    about->showCourseFolder(dir());
    EXPECT_EQ(line->text(), QStringLiteral("Папка курса: ") + native(dir()));
    // A path too long for the line is shortened in the middle; the tooltip holds it whole.
    const QString deep = dir() + QStringLiteral("/курсы/") + QString(120, u'к') + QStringLiteral("/course");
    about->showCourseFolder(deep);
    EXPECT_EQ(line->toolTip(), QStringLiteral("Папка курса: ") + native(deep));
    EXPECT_TRUE(line->text().startsWith(QStringLiteral("Папка курса: ")));
    EXPECT_TRUE(line->text().endsWith(native(QStringLiteral("/course"))));
    EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->width());

    // Where the folder was named, and the program's version.
    about->showCourseFolder(dir(), QStringLiteral("указана в файле настроек /etc/xdg/larendo/larendo.conf"));
    auto *origin = about->findChild<QLabel *>(QStringLiteral("CourseFolderOrigin"));
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ(origin->text(), QStringLiteral("(указана в файле настроек /etc/xdg/larendo/larendo.conf)"));
    auto *version = about->findChild<QLabel *>(QStringLiteral("VersionLabel"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QStringLiteral("Версия ") + larendo::platform::programVersion());
}

#ifdef HAVE_BROWSER
TEST_F(Shell, TheBrowserSpeaksRussian)
{
    if (!larendo::content::hasBrowser())
        GTEST_SKIP() << "no browser engine in this build";
    EXPECT_EQ(QLocale().language(), QLocale::Russian); // the engine's locale: its error pages
    larendo::desktop::installRussianTexts();
    writeFile(QStringLiteral("data/help/sod.htm"), "<script></script><p>page</p>"); // a start page for the engine
    start();
    mainWindow->switchViews(larendo::shell::ViewSwitch::SignedIn);
    auto *browser = this->browser()->findChild<QWebEngineView *>();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->pageAction(QWebEnginePage::Copy)->text().toStdString(), "Копировать");
    EXPECT_EQ(browser->pageAction(QWebEnginePage::Back)->text().toStdString(), "Назад");
    for (QTranslator *texts : QCoreApplication::instance()->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(texts);
        delete texts;
    }
}
#endif

TEST(ProgramStart, FindsTheDocumentOfACommandLine)
{
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"C:\\Program Files (x86)\\Office\\POWERPNT.EXE /s Data\\prezent\\634570.pps", "Data\\prezent\\634570.pps"},
        {ansi("C:\\P\\X.EXE /s Data\\prezent\\Методология научного исследования.pps"),
         ansi("Data\\prezent\\Методология научного исследования.pps")},
        {"notepad.exe", ""}, // no switch, no document
        {"x.exe /s", ""},
    };
    for (const auto &[line, document] : cases) {
        SCOPED_TRACE(line.constData());
        EXPECT_EQ(larendo::desktop::documentOfCommandLine(line), document);
    }
}

// The real program start, with a stand-in presentation program on the PATH.
class RealProgramStart : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        larendo::desktop::setProgramStarter({});
        writeFile(QStringLiteral("data/Prezent/X.pps"), "slides");
        // The named program, and on Linux the presentation program found on the PATH.
        QStringList programs{QStringLiteral("tools/show.exe")};
#ifdef Q_OS_WIN
        const char separator = ';';
#else
        programs << QStringLiteral("bin/libreoffice");
        const char separator = ':';
#endif
        for (const QString &program : programs) {
            QDir().mkpath(QFileInfo(path(program)).absolutePath());
            ASSERT_TRUE(QFile::copy(QStringLiteral(ARGS_RECORDER), path(program)));
        }
        oldPath_ = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(path(QStringLiteral("bin"))) + separator + oldPath_);
        qputenv("LARENDO_ARGS", QFile::encodeName(path(QStringLiteral("args.txt"))));
    }
    void TearDown() override
    {
        qputenv("PATH", oldPath_);
        qunsetenv("LARENDO_ARGS");
        GuiTest::TearDown();
    }
    QStringList recordedArgs(int waitMs)
    {
        (void)QTest::qWaitFor([&] { return !readFile(QStringLiteral("args.txt")).isEmpty(); }, waitMs);
        return QString::fromUtf8(readFile(QStringLiteral("args.txt"))).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QByteArray oldPath_;
};

#ifdef Q_OS_WIN
// Without the named program the file goes to the program Windows has for its
// type; with none (a fresh Wine has none for a presentation) a box names it.
TEST_F(RealProgramStart, MissingProgramLeavesTheFileToWindows)
{
    const QString message = larendo::desktop::startProgram(
        course(), "C:\\Program Files (x86)\\Office14\\POWERPNT.EXE /s Data\\prezent\\x.pps");
    if (!message.isEmpty()) {
        EXPECT_TRUE(message.startsWith(QStringLiteral("Не найдена программа, которая показывает презентацию")));
        EXPECT_TRUE(message.contains(native(path(QStringLiteral("data/Prezent/X.pps"))), Qt::CaseInsensitive));
    }
}
#else
TEST_F(RealProgramStart, MissingProgramOpensTheFileInShowMode)
{
    larendo::desktop::startProgram(course(), "C:\\Program Files (x86)\\Office14\\POWERPNT.EXE /s Data\\prezent\\x.pps");
    EXPECT_EQ(recordedArgs(10000), (QStringList{QStringLiteral("--show"), path(QStringLiteral("data/Prezent/X.pps"))}));
}
#endif

TEST_F(RealProgramStart, ANamedProgramThatExistsGetsTheRestOfTheLine)
{
    larendo::desktop::startProgram(course(), "tools\\show.exe /s Data\\prezent\\x.pps");
    EXPECT_EQ(recordedArgs(10000), (QStringList{QStringLiteral("/s"), QStringLiteral("Data\\prezent\\x.pps")}));
}

TEST_F(RealProgramStart, NothingToShowIsSilent)
{
    const QString problem =
        larendo::desktop::startProgram(course(), "C:\\Office\\POWERPNT.EXE /s Data\\prezent\\missing.pps");
    EXPECT_TRUE(problem.startsWith(QStringLiteral("Файл презентации не найден"))) << problem.toStdString();
    EXPECT_TRUE(messages.empty());
    // Nothing was started: the next program started is the only one to record its arguments.
    larendo::desktop::startProgram(course(), "tools\\show.exe after");
    EXPECT_EQ(recordedArgs(10000), QStringList{QStringLiteral("after")});
}
