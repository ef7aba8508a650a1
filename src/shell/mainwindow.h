#pragma once
// The main window: six views laid over one another, the main menu, the run
// state. Handlers switch views and call the rooms' logic; they run under the
// default error handler, so no error crosses the event loop.
#include "access/userregistry.h"
#include "menutable.h"
#include "runstate.h"
#include "viewtable.h"

#include <QMainWindow>

#include <functional>

class QAction;
class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;
class QUrl;
namespace larendo::content {
class DocumentViewer;
}
class TestAuthoringDialog;
class GradeSheetDialog;
class AboutDialog;
class AuthorWindow;

class QTimer;

namespace larendo::quiz {
enum class Ending;
} // namespace larendo::quiz

namespace larendo::content {
struct DocumentItem;
struct PresentationItem;
} // namespace larendo::content

namespace larendo::desktop {
class AnswerButton;
class LogView;
} // namespace larendo::desktop

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The controls the handlers work on. Their object names keep the forms'
    // names ("Panel1", "Edit2"...), which stored layouts and tools may know.
    struct Ui {
        QFrame *contentView = nullptr;  // the browser's view
        QFrame *progressView = nullptr; // a user's grades
        QFrame *testView = nullptr;     // a question and its answers
        QFrame *answerPanel = nullptr;  // the answers, within the test view
        QFrame *signInView = nullptr;
        QFrame *testLogView = nullptr;
        QFrame *settingsView = nullptr; // the administrator settings
        QWidget *browser = nullptr;     // the document viewer's view
        larendo::content::DocumentViewer *documents = nullptr;
        QLineEdit *userNameEdit = nullptr;
        QLineEdit *passwordEdit = nullptr;
        QLineEdit *adminLoginEdit = nullptr;
        QLineEdit *adminPasswordEdit = nullptr;
        QLineEdit *adminPasswordAgainEdit = nullptr;
        QLineEdit *testLogPathEdit = nullptr;
        QComboBox *gradePolicyChooser = nullptr; // the course's: last or best grade
        QLineEdit *runsLimitEdit = nullptr;      // the course's runs per test; empty: no limit
        QToolButton *registerButton = nullptr;   // "Новый пользователь"
        QToolButton *removeUserButton = nullptr; // "Удалить пользователя"
        QToolButton *signInButton = nullptr;     // "Далее>>"
        QToolButton *progressBackButton = nullptr;
        QToolButton *testLogBackButton = nullptr;
        QToolButton *settingsBackButton = nullptr;
        QToolButton *applySettingsButton = nullptr;
        QComboBox *userChooser = nullptr; // the administrator's pick of a user
        QLabel *progressUserLabel = nullptr;
        QLabel *questionCountLabel = nullptr; // "Вопрос N из M"
        QLabel *timeLabel = nullptr;          // the time left, when the test has a limit
        QLabel *gradeLabels[13] = {};         // [1] ... [12]: the grade of each test
        QLabel *answerLetters[6] = {};        // [1] ... [5]: A ... E
        QPlainTextEdit *questionText = nullptr;
        larendo::desktop::LogView *testLogText = nullptr;
        larendo::desktop::AnswerButton *answerButtons[6] = {}; // [1] ... [5]
    };

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The windows created after this one (start-up order).
    void setSecondaryWindows(TestAuthoringDialog *authoring, AboutDialog *about, AuthorWindow *author);

    // For tests and the start-up benchmark: the window's controls, read-only.
    const Ui &ui() const { return ui_; }

    larendo::shell::RunState &runState() { return state_; }
    const larendo::shell::RunState &runState() const { return state_; }

    // The menu item of that object name (exact), or nullptr.
    QAction *menuItem(const char *name) const;

    // Enables or disables what passing the named test unlocks.
    void enable(const QByteArray &name, bool value);

    // How an address reaches the browser; tests record it instead of loading it.
    void setNavigator(std::function<void(const QUrl &)> navigator);

    // Sets the flags of the views one row of the view table names.
    void switchViews(larendo::shell::ViewSwitch trigger);

    // Handlers of the window itself.
    void showStartPage();
    void prepareSignIn();
    void exitProgram();
    bool confirmExit();
    void saveGradesOnLeaving();
    // Asks whether a grade save that failed is to be tried again or left, the
    // grades then kept on this computer.
    larendo::quiz::SaveChoice askRetryOrLeave(const QString &question);
    void readAdminSettings();

    // Course content.
    void openDocument(const larendo::content::DocumentItem &item);
    void startPresentation(const larendo::content::PresentationItem &item);
    void showAbout();
    void showAuthor();

    // Sign-in view.
    void registerUser();
    void removeUser();
    void signIn();
    void backToSignIn();
    void switchUser();

    // Tests and progress.
    void startTest(const QByteArray &testName);
    // Answers the question on screen with answer 1 ... 5.
    void answer(int number);
    void showProgress();
    void chooseUser();
    void leaveProgress();

    // Administration.
    void showSettings();
    void leaveSettings();
    void leaveMethodology();
    void applySettings();
    void showTestLog();
    void leaveTestLog();
    void editTests();
    void showGradeSheet();
    void showTestAnalysis();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenu();
    void connectMenuItem(QAction *action, const larendo::shell::MenuEntry &entry);
    void fitMenuToWidth();
    void buildViews();
    void buildProgressView();
    void buildTestView();
    void buildContentView();
    void buildTestLogView();
    void buildSettingsView();
    void buildSignInView();
    void layoutViews();
    QSize designedSize(QFrame *view) const;
    QFrame *panel(larendo::shell::View view) const;
    void setMenuVisible(const char *name, bool visible);
    QFrame *frontPanel() const;
    void followFrontView();
    void scrollTo(QWidget *control);
    void placeBrowser(bool inWindow);

private:
    // Helpers of the sign-in handlers (mainwindow_signin.cpp).
    // -- sign-in additions: begin
    void refreshUserList(const QList<QByteArray> &names);
    void setRoleMenu(bool administrator);
    void signOut();
    void showSignInAnew();
    void fillChooser(const QStringList &names);
    // -- sign-in additions: end

    // Helpers of the test-run and progress handlers (mainwindow_testing.cpp).
    bool testViewInFront() const;
    void showQuestion();
    void showGrades(const larendo::access::GradeArray &grades, const QByteArray &user);
    void clearGrades();
    void finishRun(larendo::quiz::Ending ending);
    void tickRunClock();
    void abandonRun();
    bool answerKey(QKeyEvent *event);

    // Helpers of the administration handlers (mainwindow_admin.cpp).
    GradeSheetDialog *gradeSheet_ = nullptr; // made at its first opening, kept afterwards
    QTimer *runClock_ = nullptr;             // ticks while a run with a time limit is on screen

    Ui ui_;
    larendo::shell::RunState state_;
    bool shownOnce_ = false;
    QString usedMnemonics_; // Alt-letters of the menu bar and the views' buttons: one window, no letter twice
    TestAuthoringDialog *authoringDialog_ = nullptr;
    AboutDialog *aboutDialog_ = nullptr;
    AuthorWindow *authorWindow_ = nullptr;
    QWidget *client_ = nullptr;
    QScrollArea *scroller_ = nullptr; // scrolls client_ in a window smaller than the views' layout
    QMetaObject::Connection focusFollower_;
    std::function<void(const QUrl &)> navigator_;
};
