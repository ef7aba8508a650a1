#include "mainwindow.h"

#include "aboutdialog.h"
#include "access/userregistry.h"
#include "authorwindow.h"
#include "classnowview.h"
#include "content/contenttable.h"
#include "contentview.h"
#include "desktop/dialogs.h"
#include "desktop/look.h"
#include "desktop/mnemonics.h"
#include "desktop/placement.h"
#include "gradesheetdialog.h"
#include "progressview.h"
#include "session/session.h"
#include "settingsview.h"
#include "signinview.h"
#include "testanalysisdialog.h"
#include "testauthoringdialog.h"
#include "testlogview.h"
#include "testview.h"
#include "viewparts.h"
#include "viewstack.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>

using namespace larendo;

namespace larendo::shell {

namespace {

constexpr int kClientWidth = 924;
constexpr int kClientHeight = 722;

} // namespace

MainWindow::MainWindow(session::Session &session, QWidget *parent) : QMainWindow(parent), session_(session)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("ЭУИ \"Ларендо\""));
    setFont(desktop::formFont("MS Sans Serif", 11));
    desktop::installMnemonicsOnAnyLayout(); // every window's Alt-letters, on the English layout too
    QString mnemonics; // Alt-letters of the menu bar; a view's controls take others, no letter twice in sight
    menu_ = std::make_unique<MainMenu>(menuBar(), mnemonics, [this](const shell::MenuEntry &e) { choose(e); });
    views_ = new ViewStack(session_, mnemonics, this);
    setCentralWidget(views_);
    connectViews();
    const QSize designed(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    resize(designed);
    // Made smaller on a small or scaled screen; the views then scroll.
    desktop::centreOnScreen(this);
    if (height() < designed.height()) { // room for the scroll bar, so the views need not scroll sideways too
        resize(width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent), height());
        desktop::centreOnScreen(this);
    }
    menu_->fitToWidth(width());
    views_->content()->showStartPage();
}

void MainWindow::setSecondaryWindows(TestAuthoringDialog *authoring, AboutDialog *about, AuthorWindow *author)
{
    authoringDialog_ = authoring;
    aboutDialog_ = about;
    authorWindow_ = author;
}

// What the end of one view's work means for the menu and the other views.
void MainWindow::connectViews()
{
    using desktop::onSignal;
    using namespace larendo::shell::menu;
    connect(views_->signIn(), &SignInView::usersChanged, views_->progress(), &ProgressView::setUsers);
    onSignal(views_->signIn(), &SignInView::signedIn, this, [this] { enterSignedIn(); });
    onSignal(views_->progress(), &ProgressView::back, this, [this] { leaveProgress(); });
    onSignal(views_->testLog(), &TestLogView::back, this, [this] { switchViews(ViewSwitch::TestLogBack); });
    onSignal(views_->settings(), &SettingsView::back, this, [this] { switchViews(ViewSwitch::SettingsBack); });
    onSignal(views_->test(), &TestView::started, this, [this] {
        switchViews(ViewSwitch::TestStart);
        menu_->setShown(kProgress, false);
        menu_->setShown(kContents, false);
    });
    connect(views_->test(), &TestView::ended, this, [this](bool toProgress) {
        desktop::guarded([&] {
            if (toProgress)
                showProgress();
            menu_->enable(session_.openedItems(), true);
        });
    });
    onSignal(views_->test(), &TestView::left, this, [this] {
        menu_->setShown(kContents, true);
        menu_->setShown(kProgress, true);
    });
    // Later, out of the handler that may run inside an event of the native window.
    connect(views_->content(), &ContentView::browserTakenOut, this,
            [this] { QTimer::singleShot(0, this, [this] { renewNativeWindow(); }); });
}

// ---- the menu

void MainWindow::choose(const shell::MenuEntry &entry)
{
    const shell::MenuAction::Kind &what = entry.action.what();
    // A choice that puts another view in front of a run ends it: asked first, as leaving the program is.
    if (session_.running() && takesTheTestsPlace(what) && !desktop::confirm(this, session_.leaveRunQuestion()))
        return;
    if (const auto *command = std::get_if<shell::Command>(&what)) {
        run(*command);
    } else if (std::holds_alternative<shell::Document>(what)) {
        switchViews(ViewSwitch::Document);
        views_->content()->openDocument(content::findDocument(entry.name)->target); // present: checked at compile time
    } else if (std::holds_alternative<shell::Presentation>(what)) {
        const QString problem =
            desktop::startProgram(session_.course(), content::commandLineBytes(*content::findPresentation(entry.name)));
        if (!problem.isEmpty())
            desktop::showBox(this, desktop::MessageKind::Warning, problem);
    } else if (const auto *test = std::get_if<shell::Test>(&what)) {
        views_->test()->start(access::testKey(test->number));
    }
}

bool MainWindow::takesTheTestsPlace(const shell::MenuAction::Kind &what)
{
    if (std::holds_alternative<shell::Document>(what) || std::holds_alternative<shell::Test>(what))
        return true;
    const auto *command = std::get_if<shell::Command>(&what);
    if (!command)
        return false; // a presentation opens in a program of its own
    switch (*command) {
    case shell::Command::LeaveMethodology:
    case shell::Command::ShowProgress:
    case shell::Command::ShowTestLog:
    case shell::Command::ShowSettings:
    case shell::Command::BackToSignIn:
        return true;
    case shell::Command::ShowGradeSheet: // windows of their own over the run
    case shell::Command::ShowTestAnalysis:
    case shell::Command::ShowClassNow:
    case shell::Command::EditTests:
    case shell::Command::ShowAbout:
    case shell::Command::ShowAuthor:
    case shell::Command::SwitchUser: // these ask with their own question
    case shell::Command::Exit:
        break;
    }
    return false;
}

void MainWindow::run(shell::Command command)
{
    switch (command) {
    case shell::Command::LeaveMethodology:
        return switchViews(ViewSwitch::MethodologyBack);
    case shell::Command::ShowProgress:
        return showProgress();
    case shell::Command::ShowGradeSheet:
        return showGradeSheet();
    case shell::Command::ShowTestAnalysis:
        return showTestAnalysis();
    case shell::Command::ShowClassNow:
        return showClassNow();
    case shell::Command::ShowTestLog: // the view switches first: a log that cannot be read leaves it shown
        switchViews(ViewSwitch::TestLog);
        return views_->testLog()->load();
    case shell::Command::ShowSettings:
        switchViews(ViewSwitch::Settings);
        return views_->settings()->showCourseSettings();
    case shell::Command::EditTests:
        authoringDialog_->exec();
        return;
    case shell::Command::BackToSignIn:
        return switchViews(ViewSwitch::BackToSignIn);
    case shell::Command::SwitchUser:
        return switchUser();
    case shell::Command::ShowAbout:
        aboutDialog_->exec();
        return;
    case shell::Command::ShowAuthor:
        return authorWindow_->bringBack();
    case shell::Command::Exit:
        close();
        return;
    }
}

// ---- the views

void MainWindow::switchViews(ViewSwitch trigger)
{
    const std::optional<View> front = views_->apply(shell::viewSwitchRow(trigger));
    // A run the student left for another view ends, so the menus hidden for it come back.
    if (session_.running() && front != View::Test)
        views_->test()->leave();
    views_->followFront();
}

// A new native window, which draws without GL now that the browser is out.
void MainWindow::renewNativeWindow()
{
    if (views_->content()->browserInWindow() || !isVisible() || !windowHandle() || QApplication::activeModalWidget()
        || QApplication::activePopupWidget())
        return;
    const QRect frame = geometry();
    const Qt::WindowStates states = windowState();
    const bool active = isActiveWindow();
    QWidget *focus = focusWidget();
    hide();
    destroy();
    setGeometry(frame);
    setWindowState(states);
    show();
    if (active)
        activateWindow();
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

// ---- signing in and out

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    desktop::guarded([this] { prepareSignIn(); });
}

void MainWindow::prepareSignIn()
{
    showSignInAnew();
    session_.readAdminSettings();
    views_->settings()->showAdminSettings();
}

// The sign-in view as at the first showing, without reading the settings:
// those read at start-up hold until the next start, as the settings view says.
void MainWindow::showSignInAnew()
{
    views_->progress()->setUsers(session_.userNames());
    switchViews(ViewSwitch::FirstShow);
    menu_->setShown(shell::menu::kContents, false);
}

void MainWindow::enterSignedIn()
{
    const bool administrator = session_.role() == session::Role::Administrator;
    menu_->enable(session_.lockedItems(), false);
    switchViews(ViewSwitch::SignedIn);
    menu_->showRole(administrator);
    menu_->setShown(shell::menu::kClassNow, administrator && session_.store().capabilities().liveClass);
    if (administrator)
        views_->progress()->setChooserShown(true);
}

// Hands the computer to the next student: the grades are saved as on leaving
// the program, then everything is as when the window was first shown.
void MainWindow::switchUser()
{
    if (!desktop::confirm(this, session_.switchUserQuestion(), QStringLiteral("Сменить пользователя")))
        return;
    saveOnLeaving();
    signOut();
}

void MainWindow::signOut()
{
    session_.signOut(); // the settings read at start-up stay
    delete classNow_;   // what the class does is the teacher's: it goes with the teacher
    classNow_ = nullptr;
    menu_->reset();
    views_->signIn()->clear();
    views_->progress()->clear();
    // Nothing of the last student's reading stays behind the sign-in view.
    views_->content()->clearHistory();
    views_->content()->showStartPage();
    switchViews(ViewSwitch::SignOut);
    showSignInAnew(); // the user list is read anew; tumb.db is not
}

// ---- progress and administration

void MainWindow::showProgress()
{
    switchViews(ViewSwitch::Progress);
    views_->progress()->showGrades();
}

void MainWindow::leaveProgress()
{
    switchViews(ViewSwitch::ProgressBack);
    menu_->setShown(shell::menu::kProgress, true);
    menu_->setShown(shell::menu::kContents, true);
}

void MainWindow::showGradeSheet()
{
    if (!gradeSheet_)
        gradeSheet_ = new GradeSheetDialog(session_.store(), this);
    gradeSheet_->showFor(shell::offeredTests(), session_.adminSettings().login, session_.testLogPath());
}

void MainWindow::showTestAnalysis()
{
    // Read first: an answers file that cannot be read is said in a box and opens no window.
    TestAnalysisDialog dialog(this);
    dialog.showFrom([this](const std::optional<QByteArray> &version) {
        return session_.store().answersAnalysis(session_.testLogPath(), version);
    });
    dialog.exec();
}

void MainWindow::showClassNow()
{
    delete classNow_;
    classNow_ = nullptr; // a class that cannot be read leaves no window behind
    classNow_ = ClassNowView::open(session_.store(), this);
}

// ---- leaving

// A save that fails asks to retry or to leave; leaving keeps the grades not
// yet taken anywhere in the recovery file, and the student can always go.
void MainWindow::saveOnLeaving()
{
    if (session_.running())
        views_->test()->leave(); // as the question said: a timed run is finished and recorded, another dropped
    session_.saveOnLeaving([this](const QString &question) { return shell::askRetryOrLeave(this, question, true); });
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    bool closed = false;
    desktop::guarded([&] {
        if (!desktop::confirm(this, session_.exitQuestion()))
            return;
        saveOnLeaving(); // never holds the student: a failed save is retried or left
        closed = true;
    });
    if (!closed) {
        event->ignore();
        return;
    }
    event->accept();
    if (authorWindow_)
        authorWindow_->close();
    QCoreApplication::quit();
}

} // namespace larendo::shell
