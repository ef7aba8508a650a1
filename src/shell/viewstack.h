#pragma once
// The six views of the main window, one in front of the others, in a scroll
// area: each view has its flag (viewtable.h), the frontmost flagged one is
// shown, takes the keyboard focus and asks for its room, and a window smaller
// than that room scrolls it after the focus.
#include "viewtable.h"

#include <QScrollArea>

#include <optional>

namespace larendo::session {
class Session;
}

namespace larendo::shell {

class SettingsView;

class ContentView;
class ProgressView;
class SignInView;
class TestLogView;
class TestView;

class ViewStack : public QScrollArea {
    Q_OBJECT
public:
    // menuLetters: the Alt-letters of the menu bar; each view's controls take others.
    ViewStack(larendo::session::Session &session, const QString &menuLetters, QWidget *parent = nullptr);
    ~ViewStack() override;

    larendo::shell::ViewFlags &flags() { return flags_; }
    QWidget *view(larendo::shell::View view) const;
    // Sets the flags one row names and shows the view in front; gives that view.
    std::optional<larendo::shell::View> apply(const larendo::shell::ViewSwitchRow &row);
    // The view in front takes the keyboard focus, the room it needs, and the browser or not.
    void followFront();

    SignInView *signIn() const { return signIn_; }
    ContentView *content() const { return content_; }
    TestView *test() const { return test_; }
    ProgressView *progress() const { return progress_; }
    SettingsView *settings() const { return settings_; }
    TestLogView *testLog() const { return testLog_; }

private:
    class Pages;
    QWidget *firstControl() const;
    void scrollTo(QWidget *control);

    larendo::shell::ViewFlags flags_;
    Pages *stack_ = nullptr;
    QWidget *blank_ = nullptr;     // in front while no view has its flag
    bool focusHandedOver_ = false; // the view put behind held the keyboard focus
    SignInView *signIn_ = nullptr;
    ContentView *content_ = nullptr;
    TestView *test_ = nullptr;
    ProgressView *progress_ = nullptr;
    SettingsView *settings_ = nullptr;
    TestLogView *testLog_ = nullptr;
    QMetaObject::Connection focusFollower_;
};

} // namespace larendo::shell
