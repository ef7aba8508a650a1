#pragma once
// GUI tests drive the real windows, created as the program entry creates them,
// in a temporary course folder; message boxes and the file dialog are answered
// by the test through the platform's replaceable functions.
#include "support/tempdir.h"

#include "desktop/answerbutton.h"
#include "desktop/clickablelineedit.h"
#include "desktop/dialogs.h"
#include "desktop/logview.h"
#include "shell/windows.h"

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
#include <memory>
#include <ostream>
#include <vector>

namespace larendo::shell {
// A view by its name in test messages.
std::ostream &operator<<(std::ostream &out, View view);
} // namespace larendo::shell

using larendo::shell::View;

class GuiTest : public InTempDir {
protected:
    void SetUp() override;
    void TearDown() override;

    // A small course: the administrator settings "admin|secret|log.txt" and a start page.
    virtual void writeCourse();
    // Creates the windows in start-up order and shows the main window (its FormShow runs).
    void start();

    QAction *item(const char *name) const;
    void trigger(const char *name) const; // chooses a menu item as a user does
    // The main window's controls.
    const MainWindow::Ui &ui() const { return mainWindow->ui(); }
    void click(QAbstractButton *button) const; // clicks a button as a user does
    QFrame *view(View view) const;
    bool shown(View view) const; // the view's own visible flag
    // The frontmost visible view of the main window, as the user sees it.
    View frontView() const;
    // The captions of the visible top-level menu items, left to right.
    QStringList visibleMenu() const;

    // Messages shown so far; the next answers to give (OK when none is queued).
    std::vector<larendo::desktop::Message> messages;
    std::deque<larendo::desktop::MessageAnswer> answers;
    std::deque<std::optional<QString>> dialogAnswers;
    std::vector<QByteArray> startedPrograms;

    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<TestAuthoringDialog> authoring;
    std::unique_ptr<AboutDialog> about;
    std::unique_ptr<AuthorWindow> authorWindow;
};
