// Handlers of test runs and of the progress view.
#include "mainwindow.h"

#include "access/userregistry.h"
#include "platform/clock.h"
#include "platform/codec.h"
#include "desktop/dialogs.h"
#include "desktop/controls.h"
#include "desktop/look.h"
#include "desktop/placement.h"
#include "desktop/answerbutton.h"
#include "desktop/logview.h"
#include "quiz/testfile.h"
#include "quiz/testrun.h"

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
    const QByteArray file = quiz::testFileOf(testName);
    // A test that cannot be taken to its end is not begun: the student keeps the menus.
    if (const QString problem = quiz::startProblem(file); !problem.isEmpty()) {
        desktop::reportError(problem);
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
    state_.run.emplace(testName, file);
    showQuestion(1);
}

void MainWindow::showQuestion(int number)
{
    const QByteArray &file = state_.run->testFile();
    const quiz::Question question = quiz::readQuestion(file, number);
    ui_.questionText->setPlainText(platform::fromAnsi(question.text));
    for (int i = 1; i <= 5; ++i) {
        const QByteArray &answer = question.answers[i - 1];
        ui_.answerButtons[i]->setText(platform::fromAnsi(answer));
        // A question with fewer answers shows neither the button nor the letter of a missing one.
        const bool present = !answer.isEmpty();
        ui_.answerButtons[i]->setVisible(present);
        ui_.answerLetters[i]->setVisible(present);
        // A mark left from the question before would answer this one by accident.
        ui_.answerButtons[i]->unmark();
    }
    ui_.questionCountLabel->setText(QStringLiteral("Вопрос %1 из %2").arg(number).arg(quiz::readQuestionTotal(file)));
    for (int i = 1; i <= 5; ++i) {
        if (!ui_.answerButtons[i]->isHidden()) {
            ui_.answerButtons[i]->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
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
    const quiz::AnswerOutcome outcome = state_.run->answer(number);
    if (const auto *next = std::get_if<quiz::NextQuestion>(&outcome))
        showQuestion(next->number);
    else
        gradeRun(std::get<quiz::RunResult>(outcome));
}

void MainWindow::gradeRun(const quiz::RunResult &result)
{
    state_.run.reset();
    const int index = quiz::testIndex(result.testName);
    if (index > 0)
        state_.grades[index] = static_cast<std::uint8_t>(result.grade);
    // The grade goes to users.ini first; a log or file that fails does not hold the student in the test.
    const QDateTime finished = platform::now();
    const quiz::RunRecord record = quiz::recordFinishedRun(state_.currentUser, result.testName, result.grade,
                                                           state_.testLogPath, finished);
    // One box with the count, the share, the grade and the questions gone wrong,
    // before the progress view takes over; the correct answers stay unsaid.
    desktop::showMessage(this, {desktop::MessageKind::Information, QStringLiteral("Результат тестирования"),
                                quiz::resultMessage(result), desktop::MessageButtons::Ok});
    showProgress();
    for (int i = 1; i <= 12; ++i) {
        if (state_.grades[i] >= 3)
            enable(access::testKey(i), true);
    }
    if (!record.gradeProblem.isEmpty()) {
        // users.ini refused the grade: tried again, or kept on this computer, as the student chooses.
        const quiz::PendingGrade grade{QDir::currentPath(), state_.currentUser, result.testName, result.grade, finished};
        const quiz::SaveOutcome outcome = quiz::saveOrKeep(
            [&] { access::SaveGrade(state_.currentUser, index, result.grade); }, {grade}, quiz::pendingGradesFile(),
            [this](const QString &question) { return askRetryOrLeave(question); });
        if (outcome.status == quiz::SaveOutcome::Lost)
            state_.unsavedGrades.append(grade);
    }
    if (!record.logProblem.isEmpty())
        desktop::showBox(this, desktop::MessageKind::Warning, record.logProblem);
}

void MainWindow::abandonRun()
{
    // Nothing is graded, logged or saved; the student may choose a lecture or test again.
    state_.run.reset();
    setMenuVisible(shell::menu::kContents, true);
    setMenuVisible(shell::menu::kProgress, true);
}

void MainWindow::showGrades()
{
    for (int k = 1; k <= 12; ++k)
        ui_.gradeLabels[k]->setText(QString::number(state_.grades[k]));
}

void MainWindow::showProgress()
{
    switchViews(shell::ViewSwitch::Progress);
    ui_.progressUserLabel->setText(platform::fromAnsi(state_.currentUser));
    showGrades();
}

void MainWindow::chooseUser()
{
    access::LoadGrades(platform::toAnsi(ui_.userChooser->currentText()), state_.grades);
    showGrades();
}

void MainWindow::leaveProgress()
{
    switchViews(shell::ViewSwitch::ProgressBack);
    setMenuVisible(shell::menu::kProgress, true);
    setMenuVisible(shell::menu::kContents, true);
}
