#pragma once
// GUI tests drive the real windows, created as the program entry creates them,
// in a temporary course folder; message boxes and the file dialog are answered
// by the test through the platform's replaceable functions.
#include "support/tempdir.h"

#include "desktop/answerbutton.h"
#include "desktop/clickablelineedit.h"
#include "desktop/dialogs.h"
#include "desktop/logview.h"
#include "shell/contentview.h"
#include "shell/programwindows.h"
#include "shell/viewstack.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace larendo::content {
class DocumentViewer;
}

namespace larendo::shell {
// A view by its name in test messages.
std::ostream &operator<<(std::ostream &out, View view);
} // namespace larendo::shell

using larendo::shell::View;

// Waits up to ms for a condition while the event loop runs on undisturbed.
// QTest::qWaitFor sleeps between its passes, and the browser engine, whose
// work runs on this thread, then takes seconds over a page.
bool waitUntil(const std::function<bool()> &condition, int ms);

class GuiTest : public InTempDir {
protected:
    // The main window's controls, found by the object names the forms gave them.
    struct Ui {
        QWidget *contentView = nullptr;
        QWidget *progressView = nullptr;
        QWidget *testView = nullptr;
        QFrame *answerPanel = nullptr; // the answers, within the test view
        QWidget *signInView = nullptr;
        QWidget *testLogView = nullptr;
        QWidget *settingsView = nullptr;
        QLineEdit *userNameEdit = nullptr;
        QLineEdit *passwordEdit = nullptr;
        QLineEdit *adminLoginEdit = nullptr;
        QLineEdit *adminPasswordEdit = nullptr;
        QLineEdit *adminPasswordAgainEdit = nullptr;
        QLineEdit *testLogPathEdit = nullptr;
        QComboBox *gradePolicyChooser = nullptr;
        QLineEdit *runsLimitEdit = nullptr;
        QToolButton *registerButton = nullptr;
        QToolButton *removeUserButton = nullptr;
        QToolButton *signInButton = nullptr;
        QToolButton *progressBackButton = nullptr;
        QToolButton *testLogBackButton = nullptr;
        QToolButton *settingsBackButton = nullptr;
        QToolButton *applySettingsButton = nullptr;
        QComboBox *userChooser = nullptr;
        QLabel *progressUserLabel = nullptr;
        QLabel *questionCountLabel = nullptr;
        QLabel *timeLabel = nullptr;
        QLabel *gradeLabels[13] = {};  // [1] ... [12]
        QLabel *answerLetters[6] = {}; // [1] ... [5]: A ... E
        QPlainTextEdit *questionText = nullptr;
        larendo::desktop::LogView *testLogText = nullptr;
        larendo::desktop::AnswerButton *answerButtons[6] = {}; // [1] ... [5]
    };

    void SetUp() override;
    void TearDown() override;

    // A small course: the administrator settings "admin|secret|log.txt" and a start page.
    virtual void writeCourse();
    // Creates the session and the windows in start-up order, the main window hidden.
    void create();
    // The store the session is made with; none: the course folder's, as the program's default.
    virtual std::unique_ptr<larendo::session::Store> makeStore() { return nullptr; }
    // Creates them and shows the main window (its FormShow runs).
    void start();

    QAction *item(const char *name) const;
    void trigger(const char *name) const; // chooses a menu item as a user does
    const Ui &ui() const { return ui_; }
    // The document viewer and its view, in the window or out of it; nullptr
    // until the content view first came in front.
    QWidget *browser() const;
    larendo::content::DocumentViewer *documents() const;
    void click(QAbstractButton *button) const; // clicks a button as a user does
    QWidget *view(View view) const;
    bool shown(View view) const; // the view's own flag
    void setShown(View view, bool shown) const;
    // The view the user sees in front of the main window.
    View frontView() const;
    // The captions of the visible top-level menu items, left to right.
    QStringList visibleMenu() const;

    // Messages shown so far; the next answers to give (OK when none is queued).
    std::vector<larendo::desktop::Message> messages;
    std::deque<larendo::desktop::MessageAnswer> answers;
    std::deque<std::optional<QString>> dialogAnswers;
    std::vector<QString> dialogFolders; // where each open-file dialog opened
    std::vector<QByteArray> startedPrograms;

    std::unique_ptr<larendo::session::Session> session;
    std::unique_ptr<larendo::shell::MainWindow> mainWindow;
    std::unique_ptr<larendo::shell::TestAuthoringDialog> authoring;
    std::unique_ptr<larendo::shell::AboutDialog> about;
    std::unique_ptr<larendo::shell::AuthorWindow> authorWindow;

    // Destroys every window and the session, as a killed program leaves them: nothing is finished or saved.
    void closeWindows();

private:
    Ui ui_;
};
