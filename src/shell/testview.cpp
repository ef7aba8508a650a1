#include "testview.h"

#include "desktop/announcer.h"
#include "desktop/answerbutton.h"
#include "desktop/controls.h"
#include "desktop/dialogs.h"
#include "desktop/look.h"
#include "reviewdialog.h"
#include "session/session.h"
#include "viewparts.h"

#include <QAccessible>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace larendo;
using namespace larendo::desktop;

namespace larendo::shell {

// The view grows with the window: the question takes what the answers leave,
// and scrolls when it is long; the five answers share the rest, so that a
// question and all its answers are in sight on a class computer's screen.
TestView::TestView(session::Session &session, QWidget *parent) : QFrame(parent), session_(session)
{
    setPanelLook(this, "Panel3", colors::SkyBlue);
    const QFont bold21 = formFont("Times New Roman", 21, true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 12);
    column->setSpacing(6);
    auto *hints = new QHBoxLayout;
    hints->addWidget(makeLabel(this, "Label39", QStringLiteral("Выделение ответа двойным нажатием клавиш мыши!!!"),
                               bold21, colors::Red, 0, 0));
    hints->addStretch(1);
    hints->addWidget(makeLabel(this, "Label50", QStringLiteral("или клавиши 1–5, A–E, Enter"),
                               formFont("Times New Roman", 17, true), colors::Black, 0, 0));
    column->addLayout(hints);
    auto *heading = new QHBoxLayout;
    QLabel *questionCaption = makeLabel(this, "Label34", QStringLiteral("Вопрос:"), bold21, colors::Black, 0, 0);
    heading->addWidget(questionCaption);
    heading->addStretch(1);
    questionCountLabel_ = makeLabel(this, "Label49", QString(), bold21, colors::Black, 0, 0);
    questionCountLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    timeLabel_ = makeLabel(this, "TimeLabel", QString(), bold21, colors::Black, 0, 0);
    timeLabel_->setAlignment(Qt::AlignCenter);
    timeLabel_->setVisible(false);
    heading->addWidget(timeLabel_);
    heading->addStretch(1);
    heading->addWidget(questionCountLabel_);
    column->addLayout(heading);
    // Named once: a name that changed each second would be read out each second.
    timeLabel_->setAccessibleName(QStringLiteral("Оставшееся время"));
    announcer_ = new Announcer(this);
    announcer_->setObjectName(QStringLiteral("Announcer"));
    announcer_->setFont(formFont("Times New Roman", 17, true));
    QPalette alertColour = announcer_->palette();
    alertColour.setColor(QPalette::WindowText, colors::Red);
    announcer_->setPalette(alertColour);
    column->addWidget(announcer_);
    questionAnnouncer_ = new Announcer(this, Announcer::Sight::Unseen);
    questionAnnouncer_->setObjectName(QStringLiteral("QuestionAnnouncer"));
    questionText_ = new QPlainTextEdit(this);
    questionCaption->setBuddy(questionText_);
    questionText_->setObjectName(QStringLiteral("Memo1"));
    questionText_->setFrameStyle(QFrame::NoFrame);
    questionText_->setReadOnly(true);
    questionText_->setFont(bold21);
    questionText_->setMinimumHeight(64);
    // The question box takes the view's colour; its viewport paints the Base role.
    QPalette palette = questionText_->palette();
    palette.setColor(QPalette::Base, colors::SkyBlue);
    questionText_->setPalette(palette);
    setBackground(questionText_->viewport(), colors::SkyBlue);
    column->addWidget(questionText_, 2);

    answerPanel_ = makePanel(this, "Panel5", colors::Silver);
    column->addWidget(answerPanel_, 5);
    auto *answers = new QGridLayout(answerPanel_);
    answers->setContentsMargins(8, 6, 14, 6);
    answers->setHorizontalSpacing(6);
    answers->setVerticalSpacing(2);
    answers->setColumnStretch(1, 1);
    const char letters[] = "ABCDE";
    for (int i = 0; i < 5; ++i) {
        auto *button = new AnswerButton(answerPanel_);
        button->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        button->setFont(formFont("Times New Roman", 19, true));
        button->setMinimumHeight(40);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        answerButtons_[size_t(i)] = button;
        QLabel *letter = makeLabel(answerPanel_, QByteArray("Label" + QByteArray::number(44 + i)).constData(),
                                   QString(QLatin1Char(letters[i])), formFont("Times New Roman", 27, true),
                                   colors::Black, 0, 0, 30, 32);
        answerLetters_[size_t(i)] = letter;
        answers->addWidget(letter, i, 0, Qt::AlignVCenter);
        answers->addWidget(button, i, 1);
        answers->setRowStretch(i, 1);
        const int position = i + 1;
        onSignal(button, &AnswerButton::doubleClicked, this, [this, position] { answer(position); });
        onSignal(button, &AnswerButton::chosenByKey, this, [this, position] { answer(position); });
    }
    // The run's clock is the session's.
    connect(&session_, &session::Session::clockTicked, this, &TestView::showTime);
    connect(&session_, &session::Session::minuteLeft, this, &TestView::warnOfLastMinute);
    onSignal(&session_, &session::Session::timeUp, this, [this] {
        announcer_->announce(QStringLiteral("Время на тест истекло."));
        finish(quiz::Ending::TimeUp);
    });
}

void TestView::start(const QByteArray &testName)
{
    if (const QString problem = session_.beginRun(testName); !problem.isEmpty()) {
        reportError(problem); // the student keeps the menus
        return;
    }
    Q_EMIT started();
    announcer_->clear();
    timeLabel_->setVisible(session_.timed());
    timeLabel_->setPalette(questionCountLabel_->palette());
    if (session_.timed())
        showTime(session_.remainingText());
    showQuestion();
}

void TestView::showQuestion()
{
    const quiz::ShownQuestion shown = session_.question();
    questionText_->setPlainText(shown.text);
    for (size_t i = 0; i < answerButtons_.size(); ++i) {
        const QString &answer = shown.answers[i];
        // The file marks the correct answer by a trailing blank: neither shown nor told.
        QString caption = answer;
        while (caption.endsWith(u' '))
            caption.chop(1);
        answerButtons_[i]->setText(caption);
        // A question with fewer answers shows neither the button nor the letter of a missing one.
        answerButtons_[i]->setVisible(!answer.isEmpty());
        answerLetters_[i]->setVisible(!answer.isEmpty());
        // A mark left from the question before would answer this one by accident.
        answerButtons_[i]->unmark();
    }
    questionCountLabel_->setText(shown.caption);
    // A screen reader moving to an answer tells the question with it.
    const QString told = shown.caption + QStringLiteral(": ") + questionText_->toPlainText();
    answerPanel_->setAccessibleName(told);
    for (AnswerButton *button : answerButtons_)
        button->setAccessibleDescription(told);
    QWidget *const focused = QApplication::focusWidget();
    for (AnswerButton *button : answerButtons_) {
        if (!button->isHidden()) {
            button->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
    // A screen reader tells the question when the focus comes to an answer;
    // where the focus stays on the answer that was just chosen, it hears of
    // no change, so the question and its answers are announced.
    if (QApplication::focusWidget() == focused) {
        QStringList spoken{told};
        for (AnswerButton *button : answerButtons_) {
            if (!button->isHidden())
                spoken << button->text();
        }
        questionAnnouncer_->announce(spoken.join(u'\n'));
    }
}

// The time left, each second; a screen reader that reaches the label reads
// it in whole minutes, changed once a minute.
void TestView::showTime(const QString &remaining)
{
    timeLabel_->setText(remaining);
    const QString minutes = QStringLiteral("Осталось минут: %1").arg((session_.secondsLeft() + 59) / 60);
    if (timeLabel_->accessibleDescription() != minutes)
        timeLabel_->setAccessibleDescription(minutes);
}

// At one minute left a screen reader is told, as an alert that it speaks
// wherever the focus is, and the time turns red.
void TestView::warnOfLastMinute(const QString &warning)
{
    announcer_->announce(warning);
    QPalette red = timeLabel_->palette();
    red.setColor(QPalette::WindowText, colors::Red);
    timeLabel_->setPalette(red);
}

// The keys 1 to 5 and A to E answer from anywhere in the view; a key held down answers one question only.
void TestView::keyPressEvent(QKeyEvent *event)
{
    const int position = quiz::answerOfKey(event->key(), event->text());
    if (!session_.running() || event->isAutoRepeat()
        || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        || !session_.hasAnswerAt(position)) {
        QFrame::keyPressEvent(event);
        return;
    }
    guarded([&] { answer(position); });
}

void TestView::answer(int position)
{
    if (!session_.running())
        return; // no run on screen: nothing to answer
    if (const std::optional<quiz::Ending> ending = session_.answer(position))
        finish(*ending);
    else
        showQuestion();
}

void TestView::finish(quiz::Ending ending)
{
    if (session_.running())
        present(session_.finishRun(ending));
}

void TestView::leave()
{
    if (const std::optional<quiz::Finished> finished = session_.leaveRun())
        present(*finished);
    Q_EMIT left();
}

// One box with the count, the share, the grade and the questions gone wrong,
// before the progress view takes over; the correct answers stay unsaid unless
// the test shows them. Then what could not be written: a grade the store
// refused is tried again or kept on this computer, as the student chooses.
void TestView::present(const quiz::Finished &finished)
{
    const bool left = finished.ending == quiz::Ending::Left;
    showMessage(this, {MessageKind::Information, QStringLiteral("Результат тестирования"), finished.message(),
                       MessageButtons::Ok});
    if (!finished.review.isEmpty() && !left) {
        ReviewDialog review(QStringLiteral("Вопросы с ошибками: %1. Стрелки вверх и вниз переходят между ними.")
                                .arg(finished.review.size()),
                            finished.review, this);
        review.exec();
    }
    Q_EMIT ended(!left);
    const QString unwritten = session_.saveFinishedGrade(
        finished, [this](const QString &question) { return larendo::shell::askRetryOrLeave(this, question, false); });
    if (!unwritten.isEmpty())
        showBox(this, MessageKind::Warning, unwritten);
}

} // namespace larendo::shell
