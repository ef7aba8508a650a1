#pragma once
// The title screen: shown modally at start-up for three seconds, counted from
// its creation, or until the user closes it; its closing shows the main window.
// It needs nothing of the program, so it comes first: the rest is made while it
// is on the screen (drawn).
#include <QDialog>

#include <chrono>

class QTimer;

namespace larendo::shell {

class TitleScreen : public QDialog {
    Q_OBJECT
public:
    // shownFor: how long it stays when nobody closes it; tests shorten it.
    // mainWindow may come later (setMainWindow), once it is made.
    explicit TitleScreen(QWidget *mainWindow, std::chrono::milliseconds shownFor = std::chrono::seconds(3));

    void setMainWindow(QWidget *mainWindow) { mainWindow_ = mainWindow; }

Q_SIGNALS:
    // Once, after the screen was first painted and the painting handed to the
    // window system: what the program makes now no longer delays the title.
    void drawn();

protected:
    void done(int result) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *closeTimer_ = nullptr;
    QWidget *mainWindow_;
    bool closed_ = false;
    bool painted_ = false;
};

} // namespace larendo::shell
