#pragma once
// The title screen: shown modally at start-up for three seconds, counted from
// its creation, or until the user closes it; its closing shows the main window.
#include <QDialog>

class QTimer;

class TitleScreen : public QDialog {
    Q_OBJECT
public:
    explicit TitleScreen(QWidget *mainWindow);

protected:
    void done(int result) override;

private:
    QTimer *closeTimer_ = nullptr;
    QWidget *mainWindow_;
    bool closed_ = false;
};
