/*
 * Runs a frameless dialog of fixed size whose controls sit at absolute positions: a test name, a
 * source file, the test's settings, then build, open and install. build passes buildFolder_, both
 * texts and the settings to admin::buildTest; on success it remembers the written file in
 * lastBuilt_ and enables installing, and installInCourse hands lastBuilt_ to the session's store
 * under the chosen number. openTest goes the other way, writing a test's source to a text file and
 * loading its settings and name back into the form so that it can be built again. buildFolder_ is
 * reset to the course root at each showing and then follows the folder of the last chosen source.
 */
#include "testauthoringdialog.h"

#include "admin/authoring.h"
#include "desktop/clickablelineedit.h"
#include "desktop/controls.h"
#include "desktop/dialogs.h"
#include "desktop/look.h"
#include "desktop/placement.h"
#include "session/session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace larendo;

using namespace larendo::desktop;

namespace larendo::shell {

namespace {
// The layout is vertical: the settings band runs from y 116 to 300, the build row starts at 300,
// the install row at 356 and the bottom row near 420, so the height is 300 + 176 = 476.
constexpr int kWidth = 640;
constexpr int kSettingsTop = 116; // the test's own settings, between the source and the build
constexpr int kSettingsBottom = 300;
constexpr int kHeight = kSettingsBottom + 176;
constexpr int kMargin = 24;

// Every button is 40 pixels high, and only its position and width vary.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, const QFont &font, int x, int y,
                        int w)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, w, 40);
    button->setFont(font);
    button->setAutoDefault(false); // Enter in a field must not start a build
    return button;
}

} // namespace

TestAuthoringDialog::TestAuthoringDialog(session::Session &session, QWidget *parent)
    : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Создание тестов")); // the frame is not drawn, but assistive technology reads it
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setFixedSize(kWidth, kHeight);
    // The panel covers the whole dialog and carries its background colour, and every control below
    // is placed on it.
    ui_.panel = makePanel(this, "Panel1", colors::SkyBlue);
    ui_.panel->setGeometry(0, 0, kWidth, kHeight);
    const QFont font = formFont("MS Sans Serif", 16, true);

    ui_.testNameEdit = new QLineEdit(ui_.panel);
    ui_.testNameEdit->setObjectName(QStringLiteral("Edit9"));
    // The hints are placeholders: typing never adds to them, and they are not sent as text.
    ui_.testNameEdit->setPlaceholderText(admin::kTestNamePrompt);
    ui_.testNameEdit->setAccessibleName(QStringLiteral("Название теста"));
    ui_.testNameEdit->setGeometry(kMargin, 24, kWidth - 2 * kMargin, 32);
    ui_.testNameEdit->setFont(font);
    // A click in the field opens the same file chooser as the button beside it.
    ui_.sourceFileEdit = new ClickableLineEdit(ui_.panel);
    ui_.sourceFileEdit->setObjectName(QStringLiteral("Edit10"));
    ui_.sourceFileEdit->setPlaceholderText(admin::kSourcePrompt);
    ui_.sourceFileEdit->setAccessibleName(QStringLiteral("Файл с вопросами теста"));
    ui_.sourceFileEdit->setGeometry(kMargin, 72, kWidth - 2 * kMargin - 182, 32);
    ui_.sourceFileEdit->setFont(font);
    onSignal(ui_.sourceFileEdit, &ClickableLineEdit::clicked, this, [this] { chooseSource(); });
    ui_.chooseSourceButton =
        makeButton(ui_.panel, "Button3", QStringLiteral("Вы&брать файл…"), font, kWidth - kMargin - 170, 68, 170);
    onSignal(ui_.chooseSourceButton, &QPushButton::clicked, this, [this] { chooseSource(); });
    buildSettings(font);

    ui_.buildButton =
        makeButton(ui_.panel, "Button1", QStringLiteral("&Зашифровать вопросы"), font, kMargin, kSettingsBottom, 250);
    onSignal(ui_.buildButton, &QPushButton::clicked, this, [this] { build(); });
    ui_.openTestButton = makeButton(ui_.panel, "Button5", QStringLiteral("&Открыть тест…"), font,
                                    kWidth - kMargin - 200, kSettingsBottom, 200);
    onSignal(ui_.openTestButton, &QPushButton::clicked, this, [this] { openTest(); });

    ui_.courseTestChooser = new QComboBox(ui_.panel);
    ui_.courseTestChooser->setObjectName(QStringLiteral("ComboBox1"));
    // Item n-1 stands for course test n; build and installInCourse both depend on this offset.
    for (int n = 1; n <= admin::kCourseTests; ++n)
        ui_.courseTestChooser->addItem(QStringLiteral("Тестирование №%1").arg(n));
    ui_.courseTestChooser->setGeometry(kMargin, kSettingsBottom + 56, 250, 40);
    ui_.courseTestChooser->setAccessibleName(QStringLiteral("Тест курса"));
    ui_.courseTestChooser->setFont(font);
    ui_.installButton = makeButton(ui_.panel, "Button4", QStringLiteral("&Поместить в курс…"), font, kMargin + 262,
                                   kSettingsBottom + 56, 220);
    ui_.installButton->setEnabled(false); // until a build has written a test
    onSignal(ui_.installButton, &QPushButton::clicked, this, [this] { installInCourse(); });

    // After a build, this label shows the question count instead of its starting caption.
    ui_.questionCountLabel = makeLabel(ui_.panel, "Label1", QStringLiteral("Номера вопросов"), font, colors::Black,
                                       kMargin, kSettingsBottom + 120, 400, 28);
    ui_.closeButton = makeButton(ui_.panel, "Button2", QStringLiteral("В&ыход"), font, kWidth - kMargin - 150,
                                 kSettingsBottom + 114, 150);
    onSignal(ui_.closeButton, &QPushButton::clicked, this, [this] { close(); });
}

void TestAuthoringDialog::buildSettings(const QFont &font)
{
    // Each label sits 4 pixels lower than its field so the texts line up, and the buddy makes the
    // label's Alt-letter move focus to that field.
    const auto label = [&](const char *name, const QString &text, int y, QWidget *buddy) {
        QLabel *l = makeLabel(ui_.panel, name, text, font, colors::Black, kMargin, y + 4, 380, 28);
        l->setBuddy(buddy);
    };
    ui_.shuffleQuestionsBox = new QCheckBox(QStringLiteral("Перемешивать &вопросы"), ui_.panel);
    ui_.shuffleQuestionsBox->setObjectName(QStringLiteral("ShuffleQuestions"));
    ui_.shuffleQuestionsBox->setGeometry(kMargin, kSettingsTop, 290, 32);
    ui_.shuffleAnswersBox = new QCheckBox(QStringLiteral("Перемешивать о&тветы"), ui_.panel);
    ui_.shuffleAnswersBox->setObjectName(QStringLiteral("ShuffleAnswers"));
    ui_.shuffleAnswersBox->setGeometry(kMargin + 300, kSettingsTop, 290, 32);
    ui_.drawEdit = new QLineEdit(ui_.panel);
    ui_.drawEdit->setObjectName(QStringLiteral("DrawEdit"));
    ui_.drawEdit->setPlaceholderText(QStringLiteral("все"));
    ui_.drawEdit->setGeometry(kMargin + 390, kSettingsTop + 42, 120, 32);
    label("DrawLabel", QStringLiteral("Зад&авать вопросов (пусто — все):"), kSettingsTop + 42, ui_.drawEdit);
    ui_.minutesEdit = new QLineEdit(ui_.panel);
    ui_.minutesEdit->setObjectName(QStringLiteral("MinutesEdit"));
    ui_.minutesEdit->setPlaceholderText(QStringLiteral("без ограничения"));
    ui_.minutesEdit->setGeometry(kMargin + 390, kSettingsTop + 84, 200, 32);
    label("MinutesLabel", QStringLiteral("Время на тест, &мин:"), kSettingsTop + 84, ui_.minutesEdit);
    ui_.reviewChooser = new QComboBox(ui_.panel);
    ui_.reviewChooser->setObjectName(QStringLiteral("ReviewChooser"));
    // The order of these items must match quiz::Review, because settingsInput and showSettings
    // cast between the index and the enum.
    ui_.reviewChooser->addItems({QStringLiteral("нет"), QStringLiteral("ошибки и ответ студента"),
                                 QStringLiteral("ошибки, ответ студента и правильный")});
    ui_.reviewChooser->setGeometry(kMargin + 230, kSettingsTop + 126, kWidth - 2 * kMargin - 230, 34);
    QLabel *review = makeLabel(ui_.panel, "ReviewLabel", QStringLiteral("&Разбор ошибок:"), font, colors::Black,
                               kMargin, kSettingsTop + 130, 220, 28);
    review->setBuddy(ui_.reviewChooser);
    for (QWidget *w : std::initializer_list<QWidget *>{ui_.shuffleQuestionsBox, ui_.shuffleAnswersBox, ui_.drawEdit,
                                                       ui_.minutesEdit, ui_.reviewChooser})
        w->setFont(font);
}

quiz::SettingsInput TestAuthoringDialog::settingsInput() const
{
    // The draw and minutes texts are passed on raw; checking them is left to buildTest, which
    // reports BadSettings.
    return {ui_.shuffleQuestionsBox->isChecked(), ui_.shuffleAnswersBox->isChecked(), ui_.drawEdit->text(),
            ui_.minutesEdit->text(), static_cast<quiz::Review>(ui_.reviewChooser->currentIndex())};
}

void TestAuthoringDialog::showSettings(const quiz::SettingsInput &input)
{
    ui_.shuffleQuestionsBox->setChecked(input.shuffleQuestions);
    ui_.shuffleAnswersBox->setChecked(input.shuffleAnswers);
    ui_.drawEdit->setText(input.draw);
    ui_.minutesEdit->setText(input.minutes);
    ui_.reviewChooser->setCurrentIndex(static_cast<int>(input.review));
}

void TestAuthoringDialog::showEvent(QShowEvent *event)
{
    centreOnScreen(this); // on the screen, not on the main window, wherever that was moved
    QDialog::showEvent(event);
    // This runs after each showing, so a folder chosen in an earlier opening of the dialog does
    // not carry over.
    buildFolder_ = session_.course().root();
}

void TestAuthoringDialog::chooseSource()
{
    // A cancelled choice changes nothing; otherwise later choices and builds start in the folder
    // of the chosen file.
    if (const std::optional<QString> chosen = chooseFileToOpen(this, buildFolder_)) {
        ui_.sourceFileEdit->setText(*chosen);
        buildFolder_ = QFileInfo(*chosen).absolutePath();
    }
}

void TestAuthoringDialog::build()
{
    using namespace larendo::admin;
    // buildTest is given this question to ask before it writes over an existing test file.
    const auto overwrite = [this](const QString &file) {
        return confirm(this, QStringLiteral("Файл теста \"%1\" уже существует. Записать новый тест в этот файл?")
                                 .arg(QDir::toNativeSeparators(file)));
    };
    // The course is built on buildFolder_, the folder of the last chosen source or else the course
    // root.
    const AuthoringResult r = buildTest(platform::Course(buildFolder_), ui_.testNameEdit->text(),
                                        ui_.sourceFileEdit->text(), overwrite, settingsInput());
    switch (r.outcome) {
    case BuildOutcome::BadName:
        // A bad name is answered with the name prompt itself.
        showBox(this, MessageKind::Warning, kTestNamePrompt);
        return;
    case BuildOutcome::Refused:
        showBox(this, MessageKind::Error, refusalText(r.build));
        return;
    case BuildOutcome::BadSettings:
        showBox(this, MessageKind::Warning, r.settingsProblem);
        return;
    case BuildOutcome::Cancelled:
        // A cancelled build reports nothing.
        return;
    case BuildOutcome::Built:
        ui_.questionCountLabel->setText(QStringLiteral("Вопрос №%1").arg(r.build.questionCount));
        lastBuilt_ = r.testFile;
        ui_.installButton->setEnabled(true);
        // A nonzero n selects course test n in the chooser; for example, n = 3 selects index 2.
        // Zero leaves the choice as it was.
        if (const int n = admin::courseTestNumber(ui_.testNameEdit->text()))
            ui_.courseTestChooser->setCurrentIndex(n - 1);
        showBox(this, MessageKind::Information,
                builtText(r) + QStringLiteral("\n\nЧтобы тест появился в учебнике, нажмите «Поместить в курс…»."));
        return;
    }
}

void TestAuthoringDialog::installInCourse()
{
    using namespace larendo::admin;
    // The chooser's index is shifted back to a test number, so index 0 gives test 1.
    const int number = ui_.courseTestChooser->currentIndex() + 1;
    // A class server keeps its tests where no student reads the key: no file of the course is replaced.
    const bool inFolder = session_.store().capabilities().testsInCourseFolder;
    const QString target = QDir::toNativeSeparators(courseTestPath(session_.course(), number));
    // Confirmation is asked only where tests live in the course folder and a file is already
    // there; otherwise the test is installed at once.
    if (inFolder && QFileInfo::exists(target)) {
        if (!confirm(this, QStringLiteral("В курсе уже есть тест №%1:\n%2\nЗаменить его? Прежний файл останется рядом "
                                          "под именем test%1.ini.bak.")
                               .arg(number)
                               .arg(target)))
            return;
    }
    // lastBuilt_ is the file of the most recent successful build, since only Built enables this
    // button.
    session_.store().installTest(lastBuilt_, number);
    showBox(this, MessageKind::Information,
            inFolder ? QStringLiteral("Тест помещен в курс:\n%1\nЕго открывает пункт меню «Тестирование №%2».")
                           .arg(target)
                           .arg(number)
                     : QStringLiteral("Тест установлен на сервере класса как тест №%1.\nЕго открывает пункт меню "
                                      "«Тестирование №%1».")
                           .arg(number));
}

void TestAuthoringDialog::openTest()
{
    using namespace larendo::admin;
    // Two dialogs in turn choose the test and the text file; cancelling either returns with the
    // form unchanged.
    const std::optional<QString> test =
        chooseFile(this, {FileDialogKind::Open, QStringLiteral("Открыть тест"), courseTestFolder(session_.course()),
                          QStringLiteral("Файлы тестов (*.ini);;Все файлы (*)")});
    if (!test)
        return;
    const QFileInfo testInfo(*test);
    // The suggested text file is in buildFolder_ and named after the test; for example, test3.ini
    // suggests test3.txt.
    const std::optional<QString> text =
        chooseFile(this, {FileDialogKind::Save, QStringLiteral("Сохранить исходный текст теста"),
                          QDir(buildFolder_).filePath(testInfo.completeBaseName() + QStringLiteral(".txt")),
                          QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*)")});
    if (!text)
        return;
    const OpenedTest opened = writeSourceOfTest(platform::Course(buildFolder_), *test, *text);
    // The text is ready to be edited and built again under the test's name, with its settings.
    ui_.sourceFileEdit->setText(*text);
    showSettings(settingsInputOf(opened.settings));
    // The test's file name becomes the test name only when isPlainTestName accepts it; otherwise
    // the name field keeps what it had.
    if (isPlainTestName(testInfo.completeBaseName()))
        ui_.testNameEdit->setText(testInfo.completeBaseName());
    QString message = QStringLiteral("Исходный текст теста записан в файл:\n%1\nВопросов: %2.\nИсправьте его в "
                                     "текстовом редакторе и нажмите «Зашифровать вопросы».")
                          .arg(QDir::toNativeSeparators(*text))
                          .arg(opened.questionCount);
    // Any changes the next build will make are added to the message, and the box becomes a warning
    // instead of information.
    if (!opened.notes.isEmpty())
        message += QStringLiteral("\n\nПри сборке изменится:\n") + opened.notes.join(u'\n');
    showBox(this, opened.notes.isEmpty() ? MessageKind::Information : MessageKind::Warning, message);
}

} // namespace larendo::shell
