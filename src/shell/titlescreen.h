#pragma once
// The title screen: shown modally at start-up for three seconds, counted from
// its creation, or until the user closes it; its closing shows the main window.
#include <QDialog>

#include <chrono>

class QTimer;

class TitleScreen : public QDialog {
    Q_OBJECT
public:
    // shownFor: how long it stays when nobody closes it; tests shorten it.
    explicit TitleScreen(QWidget *mainWindow, std::chrono::milliseconds shownFor = std::chrono::seconds(3));

protected:
    void done(int result) override;

private:
    QTimer *closeTimer_ = nullptr;
    QWidget *mainWindow_;
    bool closed_ = false;
};
