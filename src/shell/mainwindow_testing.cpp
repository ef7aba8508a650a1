// Handlers of test runs and of the progress view.
#include "mainwindow.h"

#include "access/userlist.h"
#include "access/userregistry.h"
#include "desktop/answerbutton.h"
#include "desktop/controls.h"
#include "desktop/dialogs.h"
#include "desktop/logview.h"
#include "desktop/look.h"
#include "desktop/placement.h"
#include "platform/clock.h"
#include "platform/codec.h"
#include "quiz/session.h"
#include "quiz/testfile.h"
#include "quiz/testtakers.h"
#include "reviewdialog.h"

#include <QAccessible>
#include <QTimer>

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>

using namespace larendo;

// The test view is what the student sees: shown, and no view in front of it shown.
bool MainWindow::testViewInFront() const
{
    if (ui_.testView->isHidden())
        return false;
    for (const QFrame *view : {ui_.contentView, ui_.testLogView, ui_.settingsView, ui_.signInView}) {
        if (!view->isHidden())
            return false;
    }
    return true;
}

void MainWindow::startTest(const QByteArray &testName)
{
    state_.currentTest = testName;
    // A test that cannot be taken to its end is not begun: the student keeps the menus.
    quiz::TestSession::Start start = quiz::TestSession::begin(state_.currentUser, testName, quiz::testFileOf(testName));
    if (!start.problem.isEmpty()) {
        desktop::reportError(start.problem);
        return;
    }
    // The question box takes the test view's colour; its viewport paints the Base role.
    QPalette palette = ui_.questionText->palette();
    palette.setColor(QPalette::Base, desktop::colors::SkyBlue);
    ui_.questionText->setPalette(palette);
    desktop::setBackground(ui_.questionText->viewport(), desktop::colors::SkyBlue);
    switchViews(shell::ViewSwitch::TestStart);
    setMenuVisible(shell::menu::kProgress, false);
    setMenuVisible(shell::menu::kContents, false);
    state_.run = std::move(start.session);
    const bool limited = state_.run->limit().limited();
    ui_.timeLabel->setVisible(limited);
    ui_.timeLabel->setPalette(ui_.questionCountLabel->palette());
    if (limited) {
        tickRunClock();
        runClock_->start();
    }
    showQuestion();
}

void MainWindow::showQuestion()
{
    const quiz::ShownQuestion shown = state_.run->shown();
    ui_.questionText->setPlainText(shown.text);
    for (int i = 1; i <= 5; ++i) {
        const QString &answer = shown.answers[size_t(i - 1)];
        // The file marks the correct answer by a trailing blank: neither shown nor told.
        QString caption = answer;
        while (caption.endsWith(u' '))
            caption.chop(1);
        ui_.answerButtons[i]->setText(caption);
        // A question with fewer answers shows neither the button nor the letter of a missing one.
        const bool present = !answer.isEmpty();
        ui_.answerButtons[i]->setVisible(present);
        ui_.answerLetters[i]->setVisible(present);
        // A mark left from the question before would answer this one by accident.
        ui_.answerButtons[i]->unmark();
    }
    ui_.questionCountLabel->setText(shown.caption);
    // A screen reader moving to an answer tells the question with it.
    const QString told = ui_.questionCountLabel->text() + QStringLiteral(": ") + ui_.questionText->toPlainText();
    ui_.answerPanel->setAccessibleName(told);
    for (int i = 1; i <= 5; ++i)
        ui_.answerButtons[i]->setAccessibleDescription(told);
    for (int i = 1; i <= 5; ++i) {
        if (!ui_.answerButtons[i]->isHidden()) {
            ui_.answerButtons[i]->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

// The time left, each second; at one minute left a screen reader is told, at
// none the run ends as if the rest were answered wrongly.
void MainWindow::tickRunClock()
{
    if (!state_.run)
        return;
    quiz::TimeLimit &limit = state_.run->limit();
    ui_.timeLabel->setText(limit.remainingText());
    ui_.timeLabel->setAccessibleName(limit.remainingText());
    if (limit.minuteWarningDue()) {
        ui_.timeLabel->setAccessibleDescription(quiz::minuteWarningText());
        QAccessibleEvent alert(ui_.timeLabel, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
        QPalette red = ui_.timeLabel->palette();
        red.setColor(QPalette::WindowText, desktop::colors::Red);
        ui_.timeLabel->setPalette(red);
    }
    if (limit.expired())
        finishRun(quiz::Ending::TimeUp);
}

// The keys 1 to 5 and A to E answer at once; a key held down answers one question only.
bool MainWindow::answerKey(QKeyEvent *event)
{
    if (!state_.run || event->isAutoRepeat()
        || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const int number = quiz::answerOfKey(event->key(), event->text());
    if (number == 0 || ui_.answerButtons[number]->isHidden())
        return false;
    desktop::guarded([&] { answer(number); });
    return true;
}

void MainWindow::answer(int number)
{
    if (!state_.run)
        return; // no run on screen: nothing to answer
    if (state_.run->limit().expired()) {
        finishRun(quiz::Ending::TimeUp); // an answer after the time is not counted
        return;
    }
    if (state_.run->answer(number))
        finishRun(quiz::Ending::Answered);
    else
        showQuestion();
}

void MainWindow::finishRun(quiz::Ending ending)
{
    runClock_->stop();
    const std::unique_ptr<quiz::TestSession> run = std::move(state_.run);
    // The grade goes to users.ini first; a log or file that fails does not hold the student in the test.
    const QDateTime at = platform::now();
    const quiz::Finished finished = run->finish(ending, state_.testLogPath, at);
    const int index = quiz::testIndex(finished.result.testName);
    if (index > 0) {
        // When users.ini refused the grade, the one the course keeps is worked out from the grade held here.
        state_.grades[index] = static_cast<std::uint8_t>(
            finished.record.gradeProblem.isEmpty()
                ? finished.storedGrade
                : quiz::gradeToStore(finished.policy, state_.grades[index], finished.result.grade));
    }
    // One box with the count, the share, the grade and the questions gone wrong,
    // before the progress view takes over; the correct answers stay unsaid unless the test shows them.
    desktop::showMessage(this, {desktop::MessageKind::Information, QStringLiteral("Результат тестирования"),
                                finished.message(), desktop::MessageButtons::Ok});
    if (!finished.review.isEmpty() && ending != quiz::Ending::Left) {
        ReviewDialog review(QStringLiteral("Вопросы с ошибками: %1. Стрелки вверх и вниз переходят между ними.")
                                .arg(finished.review.size()),
                            finished.review, this);
        review.exec();
    }
    if (ending != quiz::Ending::Left)
        showProgress();
    for (int i = 1; i <= 12; ++i) {
        if (state_.grades[i] >= 3)
            enable(access::testKey(i), true);
    }
    if (!finished.record.gradeProblem.isEmpty() && index > 0) {
        // users.ini refused the grade: tried again, or kept on this computer, as the student chooses.
        const int grade = state_.grades[index];
        const quiz::PendingGrade pending{QDir::currentPath(), state_.currentUser, finished.result.testName, grade, at};
        const quiz::SaveOutcome outcome = quiz::saveOrKeep(
            [&] { access::saveGrade(state_.currentUser, index, grade); }, {pending}, quiz::pendingGradesFile(),
            [this](const QString &question) { return askRetryOrLeave(question); });
        if (outcome.status == quiz::SaveOutcome::Lost)
            state_.unsavedGrades.append(pending);
    }
    if (!finished.record.logProblem.isEmpty())
        desktop::showBox(this, desktop::MessageKind::Warning, finished.record.logProblem);
}

void MainWindow::abandonRun()
{
    if (state_.run && state_.run->limit().limited()) {
        // Leaving a run with a time limit finishes it: starting again would give the time anew.
        finishRun(quiz::Ending::Left);
    } else {
        // Nothing is graded, logged or saved; the student may choose a lecture or test again.
        state_.run.reset();
    }
    runClock_->stop();
    setMenuVisible(shell::menu::kContents, true);
    setMenuVisible(shell::menu::kProgress, true);
}

// A test never taken shows as a dash, told from a grade of 1 by the test log.
void MainWindow::showGrades(const access::GradeArray &grades, const QByteArray &user)
{
    const std::optional<quiz::TestTakers> takers =
        grades[1] == 1 ? quiz::TestTakers::load(state_.testLogPath, access::testKey(1)) : std::nullopt;
    for (int k = 1; k <= 12; ++k)
        ui_.gradeLabels[k]->setText(quiz::gradeText(k, grades[k], user, takers));
}

void MainWindow::clearGrades()
{
    for (int k = 1; k <= 12; ++k)
        ui_.gradeLabels[k]->clear();
}

// The administrator chooses whose grades to see from the users registered now:
// no name is chosen, and no grades are shown, until one is picked.
void MainWindow::showProgress()
{
    switchViews(shell::ViewSwitch::Progress);
    ui_.progressUserLabel->setText(platform::fromAnsi(state_.currentUser));
    if (!state_.signedInAsAdmin) {
        showGrades(state_.grades, state_.currentUser);
        return;
    }
    fillChooser(access::loadUserNames());
    clearGrades();
}

void MainWindow::chooseUser()
{
    clearGrades(); // a load that fails leaves no other user's grades beside this name
    if (ui_.userChooser->currentIndex() < 0)
        return;
    const QByteArray user = platform::toAnsi(ui_.userChooser->currentText());
    access::GradeArray grades{};
    access::loadGrades(user, grades);
    showGrades(grades, user);
}

void MainWindow::leaveProgress()
{
    switchViews(shell::ViewSwitch::ProgressBack);
    setMenuVisible(shell::menu::kProgress, true);
    setMenuVisible(shell::menu::kContents, true);
}
