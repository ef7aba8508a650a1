#pragma once
// The main window, a frame: the menu built from the menu table, the six views
// held one in front of another, the title and the exit question. The views
// show what the session returns; the window switches them by the view table
// and carries what one view's end means for the menu and the other views.
// Handlers run under the default error handler, so no error crosses the event loop.
#include "mainmenu.h"
#include "viewtable.h"

#include <QMainWindow>

#include <memory>

namespace larendo::session {
class Session;
}

namespace larendo::shell {

class ClassNowView;

class AboutDialog;
class AuthorWindow;
class GradeSheetDialog;
class TestAuthoringDialog;
class ViewStack;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(larendo::session::Session &session, QWidget *parent = nullptr);

    // The windows created after this one (start-up order).
    void setSecondaryWindows(TestAuthoringDialog *authoring, AboutDialog *about, AuthorWindow *author);

    larendo::session::Session &session() const { return session_; }
    // The menu item of that object name (exact), or nullptr.
    QAction *menuItem(const char *name) const { return menu_->item(name); }
    // Enables or disables the menu items of those keys, as quiz::unlockedBy names them.
    void enable(const QList<QByteArray> &items, bool enabled) { menu_->enable(items, enabled); }

    // The views and their flags (a change of flags shows at the next switch).
    ViewStack *views() const { return views_; }
    // Sets the flags one row of the view table names and shows the view in front.
    void switchViews(larendo::shell::ViewSwitch trigger);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void connectViews();
    void choose(const larendo::shell::MenuEntry &entry);
    void run(larendo::shell::Command command);
    // Whether the choice puts another view where the test is.
    static bool takesTheTestsPlace(const larendo::shell::MenuAction::Kind &what);
    void renewNativeWindow();

    void prepareSignIn();
    void showSignInAnew();
    void enterSignedIn();
    void switchUser();
    void signOut();
    void showProgress();
    void leaveProgress();
    void showGradeSheet();
    void showTestAnalysis();
    void showClassNow();
    void saveOnLeaving();

    larendo::session::Session &session_;
    std::unique_ptr<MainMenu> menu_;
    ViewStack *views_ = nullptr;
    GradeSheetDialog *gradeSheet_ = nullptr; // made at its first opening, kept afterwards
    ClassNowView *classNow_ = nullptr;       // made anew at each opening
    TestAuthoringDialog *authoringDialog_ = nullptr;
    AboutDialog *aboutDialog_ = nullptr;
    AuthorWindow *authorWindow_ = nullptr;
    bool shownOnce_ = false;
};

} // namespace larendo::shell
