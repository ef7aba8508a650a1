#pragma once
// The test view: a question and its answers, chosen by a double-click or by
// the keys 1-5 and A-E; the time left of a run with a limit. The run, its
// clock and its record are the session's; the view shows them.
#include <QFrame>

#include <array>

class QLabel;
class QPlainTextEdit;

namespace larendo::desktop {
class AnswerButton;
class Announcer;
} // namespace larendo::desktop
namespace larendo::quiz {
enum class Ending;
struct Finished;
} // namespace larendo::quiz
namespace larendo::session {
class Session;
}

namespace larendo::shell {

class TestView : public QFrame {
    Q_OBJECT
public:
    TestView(larendo::session::Session &session, QWidget *parent = nullptr);

    // Begins the test; one that cannot be taken to its end is not begun, and the reason is shown.
    void start(const QByteArray &testName);
    // The student left the run for another view: a run with a time limit is
    // finished and its result shown, one without is dropped.
    void leave();

Q_SIGNALS:
    void started();
    // The result was shown; toProgress: the progress view is to take over.
    void ended(bool toProgress);
    // The run is over, or dropped; the menus hidden for it come back.
    void left();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showQuestion();
    void answer(int position);
    void finish(larendo::quiz::Ending ending);
    void present(const larendo::quiz::Finished &finished);
    void showTime(const QString &remaining);
    void warnOfLastMinute(const QString &warning);

    larendo::session::Session &session_;
    QLabel *questionCountLabel_ = nullptr;                     // "Вопрос N из M"
    QLabel *timeLabel_ = nullptr;                              // the time left, when the test has a limit
    larendo::desktop::Announcer *announcer_ = nullptr;         // the last minute, the end of the time
    larendo::desktop::Announcer *questionAnnouncer_ = nullptr; // the next question where the focus stays put
    QPlainTextEdit *questionText_ = nullptr;
    QFrame *answerPanel_ = nullptr;
    std::array<larendo::desktop::AnswerButton *, 5> answerButtons_{}; // A ... E
    std::array<QLabel *, 5> answerLetters_{};
};

} // namespace larendo::shell
