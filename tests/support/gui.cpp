/*
 * Sets up GUI tests: SetUp writes a small course and replaces the message, file-dialog and
 * program-start functions with lambdas that record each call and answer from the test's queues.
 * create() then builds the windows as the program does, takes ownership of each one, and looks up
 * the main window's controls by object name into ui_. The helpers after it read and drive that
 * window. TearDown destroys the windows before it restores the handlers.
 */
#include "support/gui.h"

#include <QAbstractButton>
#include <QDir>
#include <QEventLoop>
#include <QFrame>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

// Names every listed view; any other value is printed as its number.
std::ostream &larendo::shell::operator<<(std::ostream &out, View view)
{
    switch (view) {
    case View::Content:
        return out << "Content";
    case View::Progress:
        return out << "Progress";
    case View::Test:
        return out << "Test";
    case View::SignIn:
        return out << "SignIn";
    case View::TestLog:
        return out << "TestLog";
    case View::Settings:
        return out << "Settings";
    }
    return out << int(view);
}

// The condition is checked once before any loop runs. After that a 5 ms timer checks it, and a
// single shot at ms ends the loop. The result is the last check, so a condition that comes true as
// time runs out still counts. For example, ms = 100 gives about 20 checks.
bool waitUntil(const std::function<bool()> &condition, int ms)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

void GuiTest::SetUp()
{
    InTempDir::SetUp();
    writeCourse();
    // Every message is recorded. Queued answers are used front first, and an empty queue answers
    // Ok.
    larendo::desktop::setMessageHandler([this](QWidget *, const larendo::desktop::Message &m) {
        messages.push_back(m);
        if (answers.empty())
            return larendo::desktop::MessageAnswer::Ok;
        const larendo::desktop::MessageAnswer a = answers.front();
        answers.pop_front();
        return a;
    });
    // Every dialog's folder is recorded. A queued nullopt, or an empty queue, means the dialog was
    // cancelled.
    larendo::desktop::setFileDialogHandler([this](QWidget *, const QString &folder) -> std::optional<QString> {
        dialogFolders.push_back(folder);
        if (dialogAnswers.empty())
            return std::nullopt;
        // Copied out as a plain string: copying the optional itself trips a false warning of GCC 12.
        const bool chosen = dialogAnswers.front().has_value();
        const QString path = dialogAnswers.front().value_or(QString());
        dialogAnswers.pop_front();
        return chosen ? std::optional<QString>(path) : std::nullopt;
    });
    // The command line is recorded, and nothing is started.
    larendo::desktop::setProgramStarter([this](const QByteArray &line) { startedPrograms.push_back(line); });
}

void GuiTest::TearDown()
{
    // The windows go first, so anything they show while being destroyed still reaches the test's
    // handlers.
    closeWindows();
    larendo::desktop::setMessageHandler({});
    larendo::desktop::setFileDialogHandler({});
    larendo::desktop::setProgramStarter({});
    InTempDir::TearDown();
}

void GuiTest::writeCourse()
{
    // The administrator line ends in CRLF.
    writeFile(QStringLiteral("data/info/tumb.db"), "admin|secret|log.txt\r\n");
    writeFile(QStringLiteral("data/help/sod.htm"), "<html><body>start</body></html>");
}

// The secondary windows belong to the main window they were made for, and every window to the session.
void GuiTest::closeWindows()
{
    // The secondary windows go before the main window they belong to, and the session goes last.
    authorWindow.reset();
    about.reset();
    authoring.reset();
    mainWindow.reset();
    session.reset();
}

namespace {

// Uses EXPECT rather than ASSERT because ASSERT cannot be used in a function that returns a value.
// A missing control fails the test, but the test goes on with nullptr.
template <typename Control>
Control *find(QWidget *view, const char *name)
{
    auto *control = view->findChild<Control *>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

} // namespace

void GuiTest::create()
{
    closeWindows();
    // Without a store, createWindows is called in its default form, which uses the course folder's
    // store.
    std::unique_ptr<larendo::session::Store> store = makeStore();
    larendo::shell::ProgramWindows windows =
        store ? larendo::shell::createWindows(course(), std::move(store)) : larendo::shell::createWindows(course());
    session = std::move(windows.session);
    mainWindow = std::move(windows.mainWindow);
    authoring = std::move(windows.authoring);
    about = std::move(windows.about);
    authorWindow = std::move(windows.authorWindow);

    Ui &u = ui_;
    // The views are looked up first because the controls below are searched for inside them.
    u.contentView = view(View::Content);
    u.progressView = view(View::Progress);
    u.testView = view(View::Test);
    u.signInView = view(View::SignIn);
    u.testLogView = view(View::TestLog);
    u.settingsView = view(View::Settings);
    u.userNameEdit = find<QLineEdit>(u.signInView, "Edit2");
    u.passwordEdit = find<QLineEdit>(u.signInView, "MaskEdit1");
    u.signInButton = find<QToolButton>(u.signInView, "SpeedButton3");
    u.registerButton = find<QToolButton>(u.signInView, "SpeedButton1");
    u.removeUserButton = find<QToolButton>(u.signInView, "SpeedButton2");
    u.adminLoginEdit = find<QLineEdit>(u.settingsView, "Edit3");
    u.adminPasswordEdit = find<QLineEdit>(u.settingsView, "Edit4");
    u.adminPasswordAgainEdit = find<QLineEdit>(u.settingsView, "Edit5");
    u.testLogPathEdit = find<QLineEdit>(u.settingsView, "Edit6");
    u.gradePolicyChooser = find<QComboBox>(u.settingsView, "GradePolicy");
    u.runsLimitEdit = find<QLineEdit>(u.settingsView, "RunsLimit");
    u.applySettingsButton = find<QToolButton>(u.settingsView, "SpeedButton7");
    u.settingsBackButton = find<QToolButton>(u.settingsView, "SpeedButton6");
    u.progressBackButton = find<QToolButton>(u.progressView, "SpeedButton4");
    u.userChooser = find<QComboBox>(u.progressView, "ComboBox1");
    u.progressUserLabel = find<QLabel>(u.progressView, "Label5");
    // k = 1 finds Label18 and k = 12 finds Label29.
    for (int k = 1; k <= 12; ++k)
        u.gradeLabels[k] = find<QLabel>(u.progressView, QByteArray("Label" + QByteArray::number(17 + k)).constData());
    u.testLogBackButton = find<QToolButton>(u.testLogView, "SpeedButton5");
    u.testLogText = find<larendo::desktop::LogView>(u.testLogView, "Memo2");
    u.answerPanel = find<QFrame>(u.testView, "Panel5");
    u.questionCountLabel = find<QLabel>(u.testView, "Label49");
    u.timeLabel = find<QLabel>(u.testView, "TimeLabel");
    u.questionText = find<QPlainTextEdit>(u.testView, "Memo1");
    // i = 1 finds Label44 and RadioButton1, and i = 5 finds Label48 and RadioButton5.
    for (int i = 1; i <= 5; ++i) {
        u.answerLetters[i] = find<QLabel>(u.testView, QByteArray("Label" + QByteArray::number(43 + i)).constData());
        u.answerButtons[i] = find<larendo::desktop::AnswerButton>(
            u.testView, QByteArray("RadioButton" + QByteArray::number(i)).constData());
    }
}

void GuiTest::start()
{
    create();
    mainWindow->show();
}

QWidget *GuiTest::browser() const { return mainWindow->views()->content()->browser(); }

larendo::content::DocumentViewer *GuiTest::documents() const { return mainWindow->views()->content()->documents(); }

QAction *GuiTest::item(const char *name) const { return mainWindow->menuItem(name); }

void GuiTest::trigger(const char *name) const
{
    QAction *action = item(name);
    // ASSERT leaves only this helper, so the calling test goes on after the failure.
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
}

void GuiTest::click(QAbstractButton *button) const
{
    ASSERT_NE(button, nullptr);
    button->click();
}

QWidget *GuiTest::view(View v) const { return mainWindow->views()->view(v); }

bool GuiTest::shown(View v) const { return mainWindow->views()->flags().shown(v); }

void GuiTest::setShown(View v, bool shown) const { mainWindow->views()->flags().set(v, shown); }

View GuiTest::frontView() const
{
    // The view in front is the ClientArea stack's current widget, but only if it is also visible
    // within the main window.
    const QWidget *current = mainWindow->findChild<QStackedWidget *>(QStringLiteral("ClientArea"))->currentWidget();
    for (const View v : larendo::shell::kStackingOrder) {
        if (view(v) == current && current->isVisibleTo(mainWindow.get()))
            return v;
    }
    // Progress is only a return value once the failure has been recorded.
    ADD_FAILURE() << "no view is in front";
    return View::Progress;
}

QStringList GuiTest::visibleMenu() const
{
    QStringList captions;
    for (QAction *a : mainWindow->menuBar()->actions()) {
        if (a->isVisible())
            captions.append(a->text().remove(u'&')); // the captions as written, without their shortcut marks
    }
    return captions;
}
