#pragma once
// The test-log view: the log the administrator settings name, read anew at
// every opening, beside "<<Назад".
#include <QFrame>

class QToolButton;

namespace larendo::desktop {
class LogView;
}
namespace larendo::session {
class Session;
}

namespace larendo::shell {

class TestLogView : public QFrame {
    Q_OBJECT
public:
    TestLogView(larendo::session::Session &session, QString &mnemonics, QWidget *parent = nullptr);

    // The log fits any window.
    QSize minimumSizeHint() const override { return {0, 0}; }

    // Reads the log; one that cannot be read leaves the former text.
    void load();
    QWidget *firstControl() const;

Q_SIGNALS:
    void back();

private:
    larendo::session::Session &session_;
    larendo::desktop::LogView *logText_ = nullptr;
    QToolButton *backButton_ = nullptr;
};

} // namespace larendo::shell
