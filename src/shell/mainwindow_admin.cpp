// Handlers of the administration views and of the authoring window.
#include "mainwindow.h"

#include "access/adminsettings.h"
#include "admin/settingscheck.h"
#include "admin/testlog.h"
#include "desktop/controls.h"
#include "desktop/dialogs.h"
#include "desktop/logview.h"
#include "desktop/look.h"
#include "desktop/placement.h"
#include "gradesheetdialog.h"
#include "menutable.h"
#include "quiz/answerlog.h"
#include "quiz/coursesettings.h"
#include "testanalysisdialog.h"
#include "testauthoringdialog.h"

#include <QComboBox>
#include <QLineEdit>

using namespace larendo;

void MainWindow::showSettings()
{
    switchViews(shell::ViewSwitch::Settings);
    const quiz::CourseSettingsRead course = quiz::readCourseSettings();
    ui_.gradePolicyChooser->setCurrentIndex(course.settings.grades == quiz::GradePolicy::Best ? 1 : 0);
    ui_.runsLimitEdit->setText(course.settings.runsLimit > 0 ? QString::number(course.settings.runsLimit) : QString());
    if (!course.problem.isEmpty())
        desktop::showBox(this, desktop::MessageKind::Warning, course.problem);
}
void MainWindow::leaveSettings() { switchViews(shell::ViewSwitch::SettingsBack); }
void MainWindow::leaveMethodology() { switchViews(shell::ViewSwitch::MethodologyBack); }

// Saves the settings for the next start; the run keeps the ones it read.
void MainWindow::applySettings()
{
    using namespace larendo::admin;
    const SettingsVerdict v = checkSettings({ui_.adminLoginEdit->text(), ui_.adminPasswordEdit->text(),
                                             ui_.adminPasswordAgainEdit->text(), ui_.testLogPathEdit->text()});
    switch (v.check) {
    case SettingsCheck::PasswordsDiffer:
        desktop::showBox(this, desktop::MessageKind::Error, v.message);
        return;
    case SettingsCheck::Unstorable:
        desktop::showBox(this, desktop::MessageKind::Warning, v.message);
        return;
    case SettingsCheck::Ok:
        break;
    }
    // Nothing is written while any field is wrong.
    const quiz::RunsLimitParse runs = quiz::parseRunsLimit(ui_.runsLimitEdit->text());
    if (!runs.problem.isEmpty()) {
        desktop::showBox(this, desktop::MessageKind::Warning, runs.problem);
        ui_.runsLimitEdit->setFocus();
        return;
    }
    // A log the runs could not write would show up only when a student finishes a test.
    if (const QString problem = logPathProblem(v.settings.testLogPath); !problem.isEmpty()) {
        const desktop::Message ask{desktop::MessageKind::Warning, desktop::captionOf(desktop::MessageKind::Warning),
                                   problem + QStringLiteral("\n\nВсе равно сохранить настройки с этим путем?"),
                                   desktop::MessageButtons::OkCancel};
        if (desktop::showMessage(this, ask) != desktop::MessageAnswer::Ok)
            return;
    }
    access::writeAdminSettings(v.settings.login, v.settings.password, v.settings.testLogPath);
    const bool courseChanged = quiz::writeCourseSettings(
        {ui_.gradePolicyChooser->currentIndex() == 1 ? quiz::GradePolicy::Best : quiz::GradePolicy::Last, runs.limit});
    desktop::showBox(this, desktop::MessageKind::Information,
                     courseChanged ? kSettingsSaved + QStringLiteral(" Оценка за тест и число попыток действуют сразу.")
                                   : kSettingsSaved);
}

// The view switches first, so a log that cannot be read still leaves it shown
// with its former text.
void MainWindow::showTestLog()
{
    switchViews(shell::ViewSwitch::TestLog);
    ui_.testLogText->setLines(admin::loadTestLogLines(state_.testLogPath));
}

void MainWindow::leaveTestLog() { switchViews(shell::ViewSwitch::TestLogBack); }
void MainWindow::editTests() { authoringDialog_->exec(); }

void MainWindow::showGradeSheet()
{
    const admin::GradeSheet sheet = admin::loadGradeSheet(shell::offeredTests(), state_.testLogPath);
    if (!gradeSheet_)
        gradeSheet_ = new GradeSheetDialog(this);
    gradeSheet_->setAdminLogin(state_.adminLogin);
    gradeSheet_->setTestLogPath(state_.testLogPath);
    gradeSheet_->showSheet(sheet);
    gradeSheet_->exec();
}

void MainWindow::showTestAnalysis()
{
    // Read first: an answers file that cannot be read is said in a box and opens no window.
    const quiz::AnswersAnalysis analysis = quiz::readAnswersAnalysis(state_.testLogPath);
    TestAnalysisDialog dialog(this);
    dialog.showAnalysis(analysis);
    dialog.exec();
}
