/*
 * Builds the administrator's settings panel: four fields for the login, the password twice and the
 * test log path, a grade policy chooser and a runs limit. Class registration controls are added
 * only when the store offers registration. showAdminSettings and showCourseSettings fill the
 * fields from the session and store; apply checks every field first and writes the admin and
 * course settings only when all pass. The registration chooser and the class list import act on
 * the store's registration at once, apart from apply.
 */
#include "settingsview.h"

#include "access/adminsettings.h"
#include "admin/classlist.h"
#include "admin/settingscheck.h"
#include "desktop/controls.h"
#include "desktop/dialogs.h"
#include "desktop/look.h"
#include "platform/codec.h"
#include "quiz/coursesettings.h"
#include "session/session.h"
#include "viewparts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>

using namespace larendo;
using namespace larendo::desktop;

namespace larendo::shell {

SettingsView::SettingsView(session::Session &session, QString &mnemonics, QWidget *parent)
    : FixedLayoutView("Panel7", colors::SkyBlue, parent), session_(session)
{
    const QFont caption = formFont("Times New Roman", 21, true);
    const QFont field = formFont("MS Sans Serif", 16, true);
    // Each row names its label, its prompt, its edit and the member pointer to fill, so one loop
    // builds all four prompts alike.
    struct Row {
        const char *label;
        const char *text;
        const char *edit;
        QLineEdit **made;
        bool password;
    } rows[] = {
        {"Label30", "Введите логин администратора:", "Edit3", &loginEdit_, false},
        {"Label31", "Введите пароль администратора", "Edit4", &passwordEdit_, true},
        {"Label32", "Введите пароль еще раз:", "Edit5", &passwordAgainEdit_, true},
        {"Label33", "Укажите имя файл отчета", "Edit6", &testLogPathEdit_, false},
    };
    for (int i = 0; i < 4; ++i) {
        // Rows step down 88 pixels, with each edit 32 below its prompt: row 0 is at y 40 with its
        // edit at 72, and row 3 is at 304 with its edit at 336.
        const int y = 40 + i * 88;
        QLabel *label = makeLabel(this, rows[i].label, QString::fromUtf8(rows[i].text), caption, colors::Black, 48, y);
        *rows[i].made = shell::makeEdit(this, rows[i].edit, 48, y + 32, 440, 30, field, rows[i].password);
        label->setBuddy(*rows[i].made); // the prompt names the field for a screen reader
    }
    QToolButton *applyButton =
        makeFlatButton(this, "SpeedButton7", QStringLiteral("Применить"), ":/images/btn_apply.png",
                       formFont("MS Sans Serif", 19, true), 48, 410, 210, 56);
    QToolButton *backButton = makeFlatButton(this, "SpeedButton6", QStringLiteral("Назад"), ":/images/btn_back.png",
                                             formFont("MS Sans Serif", 19, true), 278, 410, 210, 56);
    for (QToolButton *b : {applyButton, backButton})
        b->setText(withMnemonic(b->text(), mnemonics));
    onSignal(applyButton, &QAbstractButton::clicked, this, [this] { apply(); });
    onSignal(backButton, &QAbstractButton::clicked, this, [this] { Q_EMIT back(); });
    // Only a store with a registration gets the chooser and the import button;
    // registrationChooser_ is set only there, which the tab order below tests.
    if (session_.store().registration())
        makeRegistrationControls(mnemonics); // where the picture stands otherwise
    else
        makePicture(this, "Image3", ":/images/settings.png", 580, 70, 260, 260);
    QLabel *policy = makeLabel(this, "GradePolicyLabel", QStringLiteral("Оценка за тест:"), caption, colors::Black, 560,
                               340, 330, 28);
    gradePolicyChooser_ = new QComboBox(this);
    gradePolicyChooser_->setObjectName(QStringLiteral("GradePolicy"));
    gradePolicyChooser_->addItems({QStringLiteral("последняя"), QStringLiteral("лучшая")});
    gradePolicyChooser_->setGeometry(560, 372, 320, 30);
    gradePolicyChooser_->setFont(field);
    policy->setBuddy(gradePolicyChooser_);
    QLabel *runs =
        makeLabel(this, "RunsLimitLabel", QStringLiteral("Попыток на тест:"), field, colors::Black, 560, 414, 340, 28);
    runsLimitEdit_ = shell::makeEdit(this, "RunsLimit", 560, 444, 220, 30, field); // room for its hint
    runs->setBuddy(runsLimitEdit_);
    runsLimitEdit_->setPlaceholderText(QStringLiteral("без ограничения"));
    // Chains the tab order from the four prompted fields through the course settings, then the
    // registration controls when they were made, then apply and back.
    setTabOrder(testLogPathEdit_, gradePolicyChooser_);
    setTabOrder(gradePolicyChooser_, runsLimitEdit_);
    if (registrationChooser_) {
        setTabOrder(runsLimitEdit_, registrationChooser_);
        setTabOrder(registrationChooser_, importButton_);
        setTabOrder(importButton_, applyButton);
    } else {
        setTabOrder(runsLimitEdit_, applyButton);
    }
    setTabOrder(applyButton, backButton);
    QLabel *title = makeLabel(this, "Label36", QStringLiteral("Ларендо"), formFont("Times New Roman", 64, true),
                              colors::Blue, 16, 520, 892, 90); // within the window's 924: no sideways scrolling
    title->setAlignment(Qt::AlignCenter);
}

void SettingsView::showAdminSettings()
{
    const access::AdminSettings &s = session_.adminSettings();
    // The stored password fills both password fields, so applying without retyping passes the
    // match check.
    loginEdit_->setText(platform::fromAnsi(s.login));
    passwordEdit_->setText(platform::fromAnsi(s.password));
    passwordAgainEdit_->setText(platform::fromAnsi(s.password));
    testLogPathEdit_->setText(platform::fromAnsi(s.testLogPath));
}

void SettingsView::showCourseSettings()
{
    const quiz::CourseSettingsRead course = session_.store().courseSettings();
    // Index 1 is Best, and any other policy shows as index 0; apply reverses this mapping when
    // writing.
    gradePolicyChooser_->setCurrentIndex(course.settings.grades == quiz::GradePolicy::Best ? 1 : 0);
    // A limit of zero or less shows as an empty field, leaving the placeholder to say there is no
    // limit.
    runsLimitEdit_->setText(course.settings.runsLimit > 0 ? QString::number(course.settings.runsLimit) : QString());
    // The settings are still shown when the store reports a problem reading them; the warning
    // comes after.
    if (!course.problem.isEmpty())
        showBox(this, MessageKind::Warning, course.problem);
    // Index 0 is open and 1 is closed, matching the order of the items in
    // makeRegistrationControls.
    if (session::ClassRegistration *registration = session_.store().registration())
        registrationChooser_->setCurrentIndex(registration->isOpen() ? 0 : 1);
}

void SettingsView::makeRegistrationControls(QString &mnemonics)
{
    const QFont field = formFont("MS Sans Serif", 16, true);
    QLabel *label =
        makeLabel(this, "RegistrationLabel", withMnemonic(QStringLiteral("Регистрация учеников:"), mnemonics),
                  formFont("Times New Roman", 21, true), colors::Black, 560, 90, 330, 28);
    registrationChooser_ = new QComboBox(this);
    registrationChooser_->setObjectName(QStringLiteral("Registration"));
    registrationChooser_->addItems({QStringLiteral("открыта"), QStringLiteral("закрыта")});
    registrationChooser_->setGeometry(560, 122, 320, 30);
    registrationChooser_->setFont(field);
    label->setBuddy(registrationChooser_);
    importButton_ = new QPushButton(withMnemonic(QStringLiteral("Импорт списка класса…"), mnemonics), this);
    importButton_->setObjectName(QStringLiteral("ImportClassList"));
    importButton_->setGeometry(560, 180, 320, 40);
    importButton_->setFont(field);
    importButton_->setAutoDefault(false);
    onSignal(importButton_, &QAbstractButton::clicked, this, [this] { importClassList(); });
    // A switch the teacher flips during a lesson: it takes effect at once, without the account's fields.
    onSignal(registrationChooser_, &QComboBox::activated, this,
             [this] { setRegistrationOpen(registrationChooser_->currentIndex() == 0); });
}

void SettingsView::setRegistrationOpen(bool open)
{
    // Writes to the store at once and then tells the teacher which way registration now stands.
    session_.store().registration()->setOpen(open);
    showBox(this, MessageKind::Information,
            open ? QStringLiteral("Регистрация учеников открыта: новые ученики могут зарегистрироваться.")
                 : QStringLiteral("Регистрация учеников закрыта: новые имена на компьютерах класса не "
                                  "принимаются, ученики из списка класса входят со своими паролями."));
}

// A class list from a spreadsheet: every student registered with a first password at once.
void SettingsView::importClassList()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const std::optional<QString> file =
        chooseFile(this, {FileDialogKind::Open, QStringLiteral("Импорт списка класса"), folder,
                          QStringLiteral("Таблица CSV (*.csv);;Текстовые файлы (*.txt);;Все файлы (*)")});
    // A cancelled file dialog yields no file and changes nothing.
    if (!file)
        return;
    const admin::ClassList list = admin::readClassListFile(*file);
    // A file with neither rows nor problems is taken as no class list at all. A file with only
    // problems skips the import but still gets the report below.
    if (list.rows.isEmpty() && list.problems.isEmpty()) {
        showBox(this, MessageKind::Warning,
                QStringLiteral("В файле нет ни одной строки «имя; пароль»: каждый ученик — строка таблицы, в первом "
                               "столбце имя, во втором первый пароль."));
        return;
    }
    const QList<admin::ImportedStudent> results =
        list.rows.isEmpty() ? QList<admin::ImportedStudent>() : session_.store().registration()->importList(list.rows);
    // importReport receives both the parsed list, with its problems, and the results of the
    // import.
    showBox(this, MessageKind::Information, admin::importReport(list, results));
}

QWidget *SettingsView::firstControl() const { return loginEdit_; }

// Saves the settings for the next start; the run keeps the ones it read.
void SettingsView::apply()
{
    using namespace larendo::admin;
    // checkSettings returns a verdict together with the settings built from the four texts;
    // v.settings is what gets written.
    const SettingsVerdict v = checkSettings(
        {loginEdit_->text(), passwordEdit_->text(), passwordAgainEdit_->text(), testLogPathEdit_->text()});
    // Mismatched passwords are an error and an unstorable value is a warning; either way nothing
    // is written and the fields keep what was typed.
    switch (v.check) {
    case SettingsCheck::PasswordsDiffer:
        showBox(this, MessageKind::Error, v.message);
        return;
    case SettingsCheck::Unstorable:
        showBox(this, MessageKind::Warning, v.message);
        return;
    case SettingsCheck::Ok:
        break;
    }
    // Nothing is written while any field is wrong.
    const quiz::RunsLimitParse runs = quiz::parseRunsLimit(runsLimitEdit_->text());
    if (!runs.problem.isEmpty()) {
        showBox(this, MessageKind::Warning, runs.problem);
        runsLimitEdit_->setFocus();
        return;
    }
    // A log the runs could not write would show up only when a student finishes a test.
    if (const QString problem = session_.store().capabilities().logInCourseFolder
                                    ? logPathProblem(session_.course(), v.settings.testLogPath)
                                    : QString();
        !problem.isEmpty()) {
        // Only a store that keeps its log in the course folder gets this check. A problem asks for
        // confirmation instead of refusing, so the administrator may still save.
        if (!confirm(this, problem + QStringLiteral("\n\nВсе равно сохранить настройки с этим путем?")))
            return;
    }
    session_.store().writeAdminSettings(v.settings);
    // writeCourseSettings reports whether the course settings changed, which picks the message
    // below.
    const bool courseChanged = session_.store().writeCourseSettings(
        {gradePolicyChooser_->currentIndex() == 1 ? quiz::GradePolicy::Best : quiz::GradePolicy::Last, runs.limit});
    // A store whose settings take effect at once gets its own message, and the other two messages
    // are skipped.
    if (session_.store().capabilities().settingsAtOnce) { // every program of the class asks the server anew
        showBox(this, MessageKind::Information,
                QStringLiteral("Настройки сохранены на сервере класса и действуют сразу."));
        return;
    }
    showBox(this, MessageKind::Information,
            courseChanged ? kSettingsSaved + QStringLiteral(" Оценка за тест и число попыток действуют сразу.")
                          : kSettingsSaved);
}

} // namespace larendo::shell
