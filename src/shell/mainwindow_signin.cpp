// Handlers of the sign-in view: registration, removal, sign-in by role.
#include "mainwindow.h"

#include "access/signin.h"
#include "access/userregistry.h"
#include "content/documentviewer.h"
#include "desktop/controls.h"
#include "desktop/dialogs.h"
#include "desktop/look.h"
#include "desktop/placement.h"
#include "menutable.h"
#include "platform/codec.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

using namespace larendo;

namespace {

const QString kWrongNameOrPassword = QStringLiteral("Проверьте правильность имени и пароля!");

} // namespace

void MainWindow::refreshUserList(const QList<QByteArray> &names) { fillChooser(platform::fromAnsiLines(names)); }

// The chooser with no name chosen: a list filled anew picks nobody's grades.
void MainWindow::fillChooser(const QStringList &names)
{
    const QSignalBlocker quiet(ui_.userChooser);
    desktop::setComboItems(ui_.userChooser, names);
    ui_.userChooser->setCurrentIndex(-1);
}

void MainWindow::registerUser()
{
    const QString name = ui_.userNameEdit->text();
    const QString password = ui_.passwordEdit->text();
    const QString adminLogin = state_.adminSettingsRead ? platform::fromAnsi(state_.adminLogin) : QString();
    // A refusal says why: which character, too long, the administrator's name.
    if (const access::NewUserCheck check = access::checkNewUser(name, password, adminLogin); !check.ok()) {
        desktop::showBox(this, desktop::MessageKind::Warning, access::refusalText(check));
        return;
    }
    const QByteArray user = platform::toAnsi(name);
    const access::RegistrationResult result = access::registerUser(user, platform::toAnsi(password));
    if (result.status == access::Registration::AlreadyRegistered) {
        desktop::showBox(this, desktop::MessageKind::Warning,
                         access::refusalText({access::Refusal::AlreadyRegistered}));
        return;
    }
    state_.currentUser = user;
    refreshUserList(result.list);
    desktop::showBox(this, desktop::MessageKind::Information,
                     QStringLiteral("Пользователь зарегистрирован.Нажмите \"Далее>>\""));
}

void MainWindow::removeUser()
{
    const access::RemovalResult result =
        access::removeUser(platform::toAnsi(ui_.userNameEdit->text()), platform::toAnsi(ui_.passwordEdit->text()));
    if (result.status == access::Removal::WrongPassword) {
        desktop::showBox(this, desktop::MessageKind::Error, kWrongNameOrPassword);
        return;
    }
    refreshUserList(result.list);
}

void MainWindow::signIn()
{
    state_.currentUser = platform::toAnsi(ui_.userNameEdit->text());
    const QByteArray typed = platform::toAnsi(ui_.passwordEdit->text());
    if (state_.adminSettingsRead && state_.currentUser == state_.adminLogin) {
        if (typed != state_.adminPassword)
            return; // a wrong administrator password is answered by nothing at all
        switchViews(shell::ViewSwitch::SignedIn);
        setRoleMenu(true);
        ui_.userChooser->setVisible(true);
        state_.signedIn = true;
        state_.signedInAsAdmin = true;
        return;
    }
    const std::optional<access::UserRecord> record = access::signInStudent(state_.currentUser, typed);
    if (!record) {
        desktop::showBox(this, desktop::MessageKind::Error, kWrongNameOrPassword);
        return;
    }
    for (int n = 1; n <= 10; ++n) {
        state_.grades[n] = access::gradeOf(record->gradeTexts[n]);
        if (state_.grades[n] < 3)
            enable(access::testKey(n), false);
    }
    switchViews(shell::ViewSwitch::SignedIn);
    setRoleMenu(false);
    state_.signedInAsAdmin = false;
    state_.signedIn = true; // only now: a sign-in stopped by an error saves nothing on close
}

void MainWindow::setRoleMenu(bool administrator)
{
    for (const char *item : {shell::menu::kContents, shell::menu::kPractice, shell::menu::kCheckpoint,
                             shell::menu::kAdministration, shell::menu::kProgress})
        setMenuVisible(item, true);
    for (const char *item : {shell::menu::kReports, shell::menu::kSettings, shell::menu::kEditTests,
                             shell::menu::kGradeSheet, shell::menu::kTestAnalysis})
        setMenuVisible(item, administrator);
    setMenuVisible(shell::menu::kBackToSignIn, false);
    setMenuVisible(shell::menu::kSwitchUser, true);
}

void MainWindow::backToSignIn() { switchViews(shell::ViewSwitch::BackToSignIn); }

// Hands the computer to the next student: the grades are saved as on leaving
// the program, then everything is as when the window was first shown.
void MainWindow::switchUser()
{
    // The administrator has no grades to save: the question says so only to a student.
    QString text = QStringLiteral("Завершить работу пользователя \"%1\"?").arg(platform::fromAnsi(state_.currentUser));
    if (state_.run)
        text = QStringLiteral("Идет тестирование. Прервать его и завершить работу пользователя \"%1\"? "
                              "Ответы этого теста не будут учтены.")
                   .arg(platform::fromAnsi(state_.currentUser));
    if (!state_.signedInAsAdmin)
        text += QStringLiteral(" Оценки будут сохранены.");
    const desktop::Message question{desktop::MessageKind::Warning, QStringLiteral("Сменить пользователя"), text,
                                    desktop::MessageButtons::OkCancel};
    if (desktop::showMessage(this, question) != desktop::MessageAnswer::Ok)
        return;
    saveGradesOnLeaving(); // a failed save is retried or left, the grades kept on this computer
    signOut();
}

void MainWindow::signOut()
{
    // The settings read at start-up stay: they change at the next start, as the settings view says.
    shell::RunState fresh;
    fresh.adminLogin = state_.adminLogin;
    fresh.adminPassword = state_.adminPassword;
    fresh.testLogPath = state_.testLogPath;
    fresh.adminSettingsRead = state_.adminSettingsRead;
    state_ = std::move(fresh);
    for (const shell::MenuEntry &entry : shell::menuTable()) {
        QAction *action = menuItem(entry.name);
        action->setVisible(entry.visibleAtCreation);
        action->setEnabled(true);
    }
    ui_.userChooser->setVisible(false);
    ui_.userNameEdit->clear();
    ui_.passwordEdit->clear();
    ui_.progressUserLabel->clear();
    clearGrades();
    // Nothing of the last student's reading stays behind the sign-in view.
    ui_.documents->clearHistory();
    showStartPage();
    switchViews(shell::ViewSwitch::SignOut);
    showSignInAnew(); // the user list is read anew; tumb.db is not
}
