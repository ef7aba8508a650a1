// Handlers of the administration views and of the authoring window.
#include "mainwindow.h"

#include "access/adminsettings.h"
#include "testauthoringdialog.h"
#include "gradesheetdialog.h"
#include "admin/settingscheck.h"
#include "admin/testlog.h"
#include "menutable.h"
#include "desktop/dialogs.h"
#include "desktop/controls.h"
#include "desktop/look.h"
#include "desktop/placement.h"
#include "desktop/logview.h"

#include <QLineEdit>

using namespace larendo;

void MainWindow::showSettings() { switchViews(shell::ViewSwitch::Settings); }
void MainWindow::leaveSettings() { switchViews(shell::ViewSwitch::SettingsBack); }
void MainWindow::leaveMethodology() { switchViews(shell::ViewSwitch::MethodologyBack); }

// Saves the settings for the next start; the run keeps the ones it read.
void MainWindow::applySettings()
{
    using namespace larendo::admin;
    const SettingsVerdict v = checkSettings({ui_.adminLoginEdit->text(), ui_.adminPasswordEdit->text(), ui_.adminPasswordAgainEdit->text(), ui_.testLogPathEdit->text()});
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
    // A log the runs could not write would show up only when a student finishes a test.
    if (const QString problem = logPathProblem(v.settings.testLogPath); !problem.isEmpty()) {
        const desktop::Message ask{desktop::MessageKind::Warning, QStringLiteral("Warning"),
                                    problem + QStringLiteral("\n\nВсе равно сохранить настройки с этим путем?"),
                                    desktop::MessageButtons::OkCancel};
        if (desktop::showMessage(this, ask) != desktop::MessageAnswer::Ok)
            return;
    }
    access::WriteAdminSettings(v.settings.login, v.settings.password, v.settings.testLogPath);
    desktop::showBox(this, desktop::MessageKind::Information, kSettingsSaved);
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
    const admin::GradeSheet sheet = admin::loadGradeSheet(shell::offeredTests());
    if (!gradeSheet_)
        gradeSheet_ = new GradeSheetDialog(this);
    gradeSheet_->showSheet(sheet);
    gradeSheet_->exec();
}
