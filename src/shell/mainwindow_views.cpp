// The six views of the main window, created in their stacking order from back
// to front: the order of creation is the order on screen.
#include "mainwindow.h"

#include "content/documentviewer.h"
#include "desktop/answerbutton.h"
#include "desktop/controls.h"
#include "desktop/dialogs.h"
#include "desktop/logview.h"
#include "desktop/look.h"
#include "desktop/placement.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace larendo::desktop;

namespace {

// Creates a line edit as a child of parent, at the fixed position and size given, with its object
// name read as Latin-1. A password field has its text shown as stars by showAsStars; the parent's
// Qt ownership deletes the edit with it.
QLineEdit *makeEdit(QWidget *parent, const char *name, int x, int y, int w, int h, const QFont &font,
                    bool password = false)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(x, y, w, h);
    edit->setFont(font);
    if (password)
        showAsStars(edit);
    return edit;
}

} // namespace

// Creates the scrolling client area and the six views as its children. Qt draws later-created
// siblings above earlier ones, so the sign-in view, built last, covers the other views.
// layoutViews runs only once every view exists.
void MainWindow::buildViews()
{
    // The client area scrolls when the window is smaller than the views' fixed layout.
    scroller_ = new QScrollArea(this);
    scroller_->setObjectName(QStringLiteral("ClientScroller"));
    scroller_->setFrameShape(QFrame::NoFrame);
    // Keeps Tab from stopping on the scroll area itself, so focus moves straight to the view's
    // fields.
    scroller_->setFocusPolicy(Qt::NoFocus);
    // The client area follows the viewport's size, and scroll bars appear only when the viewport
    // is smaller than the client's minimum size.
    scroller_->setWidgetResizable(true);
    client_ = new QWidget;
    client_->setObjectName(QStringLiteral("ClientArea"));
    setBackground(client_, colors::BtnFace);
    scroller_->setWidget(client_);
    setCentralWidget(scroller_);
    // Lets MainWindow's eventFilter see the client area's events before the client handles them.
    client_->installEventFilter(this);

    buildProgressView();
    buildTestView();
    buildContentView();
    buildTestLogView();
    buildSettingsView();
    buildSignInView();
    // The progress, test and content views stay shown but covered. testViewInFront reads these
    // hidden flags, so a view that is covered must still be hidden there for the test view to
    // count as in front.
    ui_.testLogView->setVisible(false);
    ui_.settingsView->setVisible(false);

    layoutViews();
}

void MainWindow::buildProgressView()
{
    // The progress view keeps fixed pixel positions, with no layout, so every label below is
    // placed by its own coordinates.
    ui_.progressView = makePanel(client_, "Panel2", colors::Teal);
    const QFont bold16 = formFont("Times New Roman", 21, true);
    const QFont rowFont = formFont("Times New Roman", 19, true);
    makeLabel(ui_.progressView, "Label3", QStringLiteral("Информация об успеваемости пользователя"),
              formFont("Times New Roman", 29, true), colors::Black, 140, 24);
    QLabel *chooserLabel = makeLabel(ui_.progressView, "Label4", QStringLiteral("Выберите имя пользователя:"), bold16,
                                     colors::Black, 60, 90);
    ui_.progressUserLabel = makeLabel(ui_.progressView, "Label5", QString(), bold16, colors::Yellow, 360, 90, 420, 28);
    // Chooser of the user whose grades the administrator sees; it starts hidden. Its
    // currentIndexChanged signal also fires when code changes the list, and at index -1 chooseUser
    // only clears the grade labels.
    ui_.userChooser = new QComboBox(ui_.progressView);
    ui_.userChooser->setObjectName(QStringLiteral("ComboBox1"));
    ui_.userChooser->setGeometry(360, 88, 420, 30);
    ui_.userChooser->setFont(formFont("MS Sans Serif", 16, true));
    ui_.userChooser->setVisible(false);
    chooserLabel->setBuddy(ui_.userChooser); // names the chooser for a screen reader
    // A pick by the keyboard's arrows counts as one by the mouse.
    onSignal(ui_.userChooser, &QComboBox::currentIndexChanged, this, [this] { chooseUser(); });

    makeLabel(ui_.progressView, "Label40", QStringLiteral("№ Теста (Темы)"), bold16, colors::White, 80, 146);
    makeLabel(ui_.progressView, "Label41", QStringLiteral("Оценка"), bold16, colors::White, 300, 146);
    // One row for each test: row k starts at y = 184 + (k - 1) * 34, so test 1 sits at 184 and
    // test 10 at 490.
    constexpr int kRowTop = 184;
    constexpr int kRowStep = 34;
    for (int k = 1; k <= 12; ++k) {
        // Label numbers follow k, so caption and grade of one test are always 12 numbers apart:
        // for k = 1 they are Label6 and Label18.
        const QByteArray caption = "Label" + QByteArray::number(5 + k); // Label6 ... Label17
        const QByteArray grade = "Label" + QByteArray::number(17 + k);  // Label18 ... Label29
        const int y = kRowTop + (k - 1) * kRowStep;
        QLabel *row = makeLabel(ui_.progressView, caption.constData(), QStringLiteral("Тест №%1").arg(k), rowFont,
                                colors::Black, 100, y, 200, 26);
        // gradeLabels is filled from index 1 to 12 and index 0 is never set, matching the 1-based
        // loops in showGrades and clearGrades.
        ui_.gradeLabels[k] =
            makeLabel(ui_.progressView, grade.constData(), QStringLiteral("0"), rowFont, colors::Black, 330, y, 60, 26);
        // showGrades and clearGrades still write to rows 11 and 12, which stay hidden.
        if (k > 10) { // tests 11 and 12 have rows that are never shown
            row->setVisible(false);
            ui_.gradeLabels[k]->setVisible(false);
        }
    }
    // The note sits right of the grade column, beside rows 2 to 7, and wraps within its 420 by 200
    // box.
    QLabel *note = makeLabel(ui_.progressView, "Label35", QStringLiteral("Здесь дана только традиционная оценка!!!!"),
                             formFont("Times New Roman", 37, true), colors::White, 450, 230, 420, 200);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    // The back button goes where an eleventh row would begin, 184 + 10 * 34 = 524, plus 16: at y
    // 540, below row 10, which ends at 516.
    ui_.progressBackButton =
        makeFlatButton(ui_.progressView, "SpeedButton4", QStringLiteral("<<Назад"), ":/images/btn_back.png",
                       formFont("MS Sans Serif", 19, true), 100, kRowTop + 10 * kRowStep + 16, 200, 52);
    // leaveProgress switches the views back and shows the Progress and Contents menus again.
    onSignal(ui_.progressBackButton, &QAbstractButton::clicked, this, [this] { leaveProgress(); });
}

// The test view grows with the window: the question takes what the answers
// leave, and scrolls when it is long; the five answers share the rest, so that
// a question and all its answers are in sight on a class computer's screen.
void MainWindow::buildTestView()
{
    // Unlike the progress view, this view is laid out by layouts, so its labels are made at
    // position 0, 0 and the layouts move them.
    ui_.testView = makePanel(client_, "Panel3", colors::SkyBlue);
    auto *column = new QVBoxLayout(ui_.testView);
    column->setContentsMargins(16, 8, 16, 12);
    column->setSpacing(6);
    auto *hints = new QHBoxLayout;
    hints->addWidget(makeLabel(ui_.testView, "Label39",
                               QStringLiteral("Выделение ответа двойным нажатием клавиш мыши!!!"),
                               formFont("Times New Roman", 21, true), colors::Red, 0, 0));
    // The stretch pushes the key hint to the right edge, across from the mouse hint.
    hints->addStretch(1);
    hints->addWidget(makeLabel(ui_.testView, "Label50", QStringLiteral("или клавиши 1–5, A–E, Enter"),
                               formFont("Times New Roman", 17, true), colors::Black, 0, 0));
    column->addLayout(hints);
    auto *heading = new QHBoxLayout;
    QLabel *questionCaption = makeLabel(ui_.testView, "Label34", QStringLiteral("Вопрос:"),
                                        formFont("Times New Roman", 21, true), colors::Black, 0, 0);
    heading->addWidget(questionCaption);
    heading->addStretch(1);
    ui_.questionCountLabel =
        makeLabel(ui_.testView, "Label49", QString(), formFont("Times New Roman", 21, true), colors::Black, 0, 0);
    ui_.questionCountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The time left of a run with a limit; hidden otherwise.
    ui_.timeLabel =
        makeLabel(ui_.testView, "TimeLabel", QString(), formFont("Times New Roman", 21, true), colors::Black, 0, 0);
    ui_.timeLabel->setAlignment(Qt::AlignCenter);
    ui_.timeLabel->setVisible(false);
    heading->addWidget(ui_.timeLabel);
    // Between two stretches the time label stays centred between the question caption on the left
    // and the question count on the right.
    heading->addStretch(1);
    // Ticks once a second into tickRunClock. startTest starts it only for a run with a time limit,
    // after one tick by hand; finishRun and abandonRun stop it.
    runClock_ = new QTimer(this);
    runClock_->setInterval(1000);
    onSignal(runClock_, &QTimer::timeout, this, [this] { tickRunClock(); });
    heading->addWidget(ui_.questionCountLabel);
    column->addLayout(heading);
    ui_.questionText = new QPlainTextEdit(ui_.testView);
    // Names the question text for a screen reader, as the other buddies do.
    questionCaption->setBuddy(ui_.questionText);
    ui_.questionText->setObjectName(QStringLiteral("Memo1"));
    ui_.questionText->setFrameStyle(QFrame::NoFrame);
    ui_.questionText->setReadOnly(true);
    ui_.questionText->setFont(formFont("Times New Roman", 21, true));
    // The question never shrinks below 64 pixels, so at least a line of it stays visible however
    // many answers there are.
    ui_.questionText->setMinimumHeight(64);
    // White here; startTest recolours the viewport and the Base role sky blue at each test start.
    setBackground(ui_.questionText->viewport(), colors::White);
    // The question and the answer panel share spare height as 2 to 5: of 700 pixels over their
    // minimum sizes, about 200 go to the question.
    column->addWidget(ui_.questionText, 2);

    // showQuestion sets this panel's accessible name to the question count and text.
    ui_.answerPanel = makePanel(ui_.testView, "Panel5", colors::Silver);
    column->addWidget(ui_.answerPanel, 5);
    auto *answers = new QGridLayout(ui_.answerPanel);
    answers->setContentsMargins(8, 6, 14, 6);
    answers->setHorizontalSpacing(6);
    answers->setVerticalSpacing(2);
    // Only the button column widens with the window; the letter column keeps the letters' width.
    answers->setColumnStretch(1, 1);
    const char letters[] = "ABCDE";
    // Buttons and letters are stored at indexes 1 to 5 and placed in grid rows 0 to 4, letter in
    // column 0 and button in column 1; answer i therefore shows letter i - 1 of "ABCDE".
    for (int i = 1; i <= 5; ++i) {
        auto *button = new AnswerButton(ui_.answerPanel);
        button->setObjectName(QStringLiteral("RadioButton%1").arg(i));
        button->setFont(formFont("Times New Roman", 19, true));
        button->setMinimumHeight(40);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        ui_.answerButtons[i] = button;
        ui_.answerLetters[i] = makeLabel(ui_.answerPanel, QByteArray("Label" + QByteArray::number(43 + i)).constData(),
                                         QString(QLatin1Char(letters[i - 1])), formFont("Times New Roman", 27, true),
                                         colors::Black, 0, 0, 30, 32);
        answers->addWidget(ui_.answerLetters[i], i - 1, 0, Qt::AlignVCenter);
        answers->addWidget(button, i - 1, 1);
        // Equal stretch gives each of the five rows the same share of the panel's height.
        answers->setRowStretch(i - 1, 1);
        // i is captured by value, so each button answers with its own number; answer does nothing
        // when no run is on screen.
        onSignal(button, &AnswerButton::doubleClicked, this, [this, i] { answer(i); });
        onSignal(button, &AnswerButton::chosenByKey, this, [this, i] { answer(i); });
    }
    ui_.testView->installEventFilter(this); // the keys 1 to 5 and A to E answer from anywhere in the view
}

void MainWindow::buildContentView()
{
    // Only a layout with 2-pixel margins is set here; the panel's content comes from placeBrowser.
    ui_.contentView = makePanel(client_, "Panel1", colors::BtnFace);
    (new QVBoxLayout(ui_.contentView))->setContentsMargins(2, 2, 2, 2);
    // The browser stays out of the window, hidden and without a parent, until its
    // view comes in front (placeBrowser); its page loads all the same.
    // The viewer is its view: deleting the view deletes the viewer.
    ui_.documents = larendo::content::makeDocumentViewer().release();
    ui_.browser = ui_.documents->widget();
    ui_.browser->setObjectName(QStringLiteral("WebBrowser1"));
}

void MainWindow::buildTestLogView()
{
    // The log text takes all the width it can, and the back button sits at its right, aligned to
    // the top.
    ui_.testLogView = makePanel(client_, "Panel6", colors::BtnFace);
    auto *layout = new QHBoxLayout(ui_.testLogView);
    layout->setContentsMargins(8, 8, 8, 8);
    ui_.testLogText = new LogView(ui_.testLogView);
    ui_.testLogText->setObjectName(QStringLiteral("Memo2"));
    ui_.testLogText->setAccessibleName(QStringLiteral("Отчет по проведению тестов"));
    ui_.testLogText->setFont(formFont("Courier New", 15));
    layout->addWidget(ui_.testLogText, 1);
    ui_.testLogBackButton = makeFlatButton(ui_.testLogView, "SpeedButton5", QStringLiteral("<<Назад"),
                                           ":/images/btn_back.png", formFont("MS Sans Serif", 19, true), 0, 0, 170, 52);
    // The layout would otherwise resize the button; the fixed size keeps the 170 by 52 given to
    // makeFlatButton.
    ui_.testLogBackButton->setFixedSize(170, 52);
    layout->addWidget(ui_.testLogBackButton, 0, Qt::AlignTop);
    onSignal(ui_.testLogBackButton, &QAbstractButton::clicked, this, [this] { leaveTestLog(); });
}

void MainWindow::buildSettingsView()
{
    ui_.settingsView = makePanel(client_, "Panel7", colors::SkyBlue);
    const QFont caption = formFont("Times New Roman", 21, true);
    const QFont field = formFont("MS Sans Serif", 16, true);
    // Each row pairs a prompt with the field it names; rows and edits must keep the same order and
    // the same count of four.
    struct Row {
        const char *label;
        const char *text;
        const char *edit;
        bool password;
    } rows[] = {
        {"Label30", "Введите логин администратора:", "Edit3", false},
        {"Label31", "Введите пароль администратора", "Edit4", true},
        {"Label32", "Введите пароль еще раз:", "Edit5", true},
        {"Label33", "Укажите имя файл отчета", "Edit6", false},
    };
    // Pointers to the ui_ members, so the loop stores each new edit in its member: the first row
    // fills adminLoginEdit, the last testLogPathEdit.
    QLineEdit **edits[] = {&ui_.adminLoginEdit, &ui_.adminPasswordEdit, &ui_.adminPasswordAgainEdit,
                           &ui_.testLogPathEdit};
    for (int i = 0; i < 4; ++i) {
        // Rows are 88 pixels apart, with the field 32 below its prompt: row 0 at 40 and 72, row 3
        // at 304 and 336.
        const int y = 40 + i * 88;
        QLabel *label =
            makeLabel(ui_.settingsView, rows[i].label, QString::fromUtf8(rows[i].text), caption, colors::Black, 48, y);
        *edits[i] = makeEdit(ui_.settingsView, rows[i].edit, 48, y + 32, 440, 30, field, rows[i].password);
        label->setBuddy(*edits[i]); // the prompt names the field for a screen reader
    }
    ui_.applySettingsButton =
        makeFlatButton(ui_.settingsView, "SpeedButton7", QStringLiteral("Применить"), ":/images/btn_apply.png",
                       formFont("MS Sans Serif", 19, true), 48, 410, 210, 56);
    ui_.settingsBackButton =
        makeFlatButton(ui_.settingsView, "SpeedButton6", QStringLiteral("Назад"), ":/images/btn_back.png",
                       formFont("MS Sans Serif", 19, true), 278, 410, 210, 56);
    onSignal(ui_.applySettingsButton, &QAbstractButton::clicked, this, [this] { applySettings(); });
    onSignal(ui_.settingsBackButton, &QAbstractButton::clicked, this, [this] { leaveSettings(); });
    makePicture(ui_.settingsView, "Image3", ":/images/settings.png", 580, 70, 260, 260);
    // The course's settings, read from data\info\course.ini each time the view opens.
    QLabel *policy = makeLabel(ui_.settingsView, "GradePolicyLabel", QStringLiteral("Оценка за тест:"), caption,
                               colors::Black, 560, 340, 330, 28);
    // Items are added in this order, so index 0 is "последняя" (the latest grade) and index 1
    // "лучшая" (the best).
    ui_.gradePolicyChooser = new QComboBox(ui_.settingsView);
    ui_.gradePolicyChooser->setObjectName(QStringLiteral("GradePolicy"));
    ui_.gradePolicyChooser->addItems({QStringLiteral("последняя"), QStringLiteral("лучшая")});
    ui_.gradePolicyChooser->setGeometry(560, 372, 320, 30);
    ui_.gradePolicyChooser->setFont(field);
    policy->setBuddy(ui_.gradePolicyChooser);
    QLabel *runs = makeLabel(ui_.settingsView, "RunsLimitLabel", QStringLiteral("Попыток на тест:"), field,
                             colors::Black, 560, 414, 340, 28);
    // The placeholder "без ограничения" (no limit) shows only while the field is empty.
    ui_.runsLimitEdit = makeEdit(ui_.settingsView, "RunsLimit", 560, 444, 120, 30, field, false);
    runs->setBuddy(ui_.runsLimitEdit);
    ui_.runsLimitEdit->setPlaceholderText(QStringLiteral("без ограничения"));
    // Tab order follows creation order by default, which would visit Apply and Back before the
    // policy chooser and runs field made after them; these calls put the new fields between the
    // report file path and Apply.
    QWidget::setTabOrder(ui_.testLogPathEdit, ui_.gradePolicyChooser);
    QWidget::setTabOrder(ui_.gradePolicyChooser, ui_.runsLimitEdit);
    QWidget::setTabOrder(ui_.runsLimitEdit, ui_.applySettingsButton);
    QWidget::setTabOrder(ui_.applySettingsButton, ui_.settingsBackButton);
    // The title spans the panel's full 924-pixel width at y 520 and is centred in it.
    QLabel *title = makeLabel(ui_.settingsView, "Label36", QStringLiteral("Ларендо"),
                              formFont("Times New Roman", 64, true), colors::Blue, 0, 520, 924, 90);
    title->setAlignment(Qt::AlignCenter);
}

// Built last, the sign-in view lies above every other view until it is hidden.
void MainWindow::buildSignInView()
{
    ui_.signInView = makePanel(client_, "Panel4", colors::ScrollBar);
    const QFont prompt = formFont("MS Sans Serif", 19);
    const QFont georgia = formFont("Georgia", 19, true, true);
    const QFont field = formFont("MS Sans Serif", 16, true);
    const QFont button = formFont("MS Sans Serif", 19, true);
    makeLabel(ui_.signInView, "Label37", QStringLiteral("Регистрация пользователя"),
              formFont("Times New Roman", 32, true), colors::Blue, 200, 16, 384 + 60, 36);
    makeLabel(ui_.signInView, "Label42", QStringLiteral("Для первичной регистрации введите имя пользователя и пароль,"),
              prompt, colors::Black, 32, 64, 600 + 120, 24);
    makeLabel(ui_.signInView, "Label43", QStringLiteral("затем нажмите кнопку \"Новый пользователь\""), prompt,
              colors::Black, 32, 96, 414 + 80, 24);
    QLabel *nameLabel = makeLabel(ui_.signInView, "Label1", QStringLiteral("Пользователь:"), georgia, colors::Black, 27,
                                  143, 159 + 30, 23);
    ui_.userNameEdit = makeEdit(ui_.signInView, "Edit2", 227, 139, 342, 28, field);
    QLabel *passwordLabel =
        makeLabel(ui_.signInView, "Label2", QStringLiteral("Пароль:"), georgia, colors::Black, 43, 203, 84 + 20, 23);
    ui_.passwordEdit = makeEdit(ui_.signInView, "MaskEdit1", 227, 205, 342, 28, field, true);
    nameLabel->setBuddy(ui_.userNameEdit); // the prompts name the fields for a screen reader
    passwordLabel->setBuddy(ui_.passwordEdit);
    makeLabel(ui_.signInView, "Label38", QStringLiteral("Если вы зарегистрированы, то нажмите:"), georgia,
              colors::Black, 16, 296, 448 + 40, 23);
    ui_.signInButton = makeFlatButton(ui_.signInView, "SpeedButton3", QStringLiteral("Далее>>"),
                                      ":/images/btn_next.png", button, 507, 285, 286, 60);
    // Only the text colour of "Далее>>" changes; the rest of the button's palette stays as it was.
    QPalette red = ui_.signInButton->palette();
    red.setColor(QPalette::ButtonText, colors::Red);
    ui_.signInButton->setPalette(red);
    ui_.registerButton = makeFlatButton(ui_.signInView, "SpeedButton1", QStringLiteral("Новый пользователь"),
                                        ":/images/btn_user.png", button, 219, 384, 358, 65);
    ui_.removeUserButton = makeFlatButton(ui_.signInView, "SpeedButton2", QStringLiteral("Удалить пользователя"),
                                          ":/images/btn_delete.png", button, 216, 480, 361, 65);
    // Tab runs from name to password to "Далее>>", then to the register and remove buttons.
    setTabOrder(ui_.userNameEdit, ui_.passwordEdit);
    setTabOrder(ui_.passwordEdit, ui_.signInButton);
    setTabOrder(ui_.signInButton, ui_.registerButton);
    setTabOrder(ui_.registerButton, ui_.removeUserButton);
    // Enter in either field signs in, as "Далее>>" does.
    for (QLineEdit *field : {ui_.userNameEdit, ui_.passwordEdit})
        connect(field, &QLineEdit::returnPressed, ui_.signInButton, &QAbstractButton::click);
    // Each button calls its MainWindow handler directly; Enter in either field reaches signIn
    // through the click connected above.
    onSignal(ui_.signInButton, &QAbstractButton::clicked, this, [this] { signIn(); });
    onSignal(ui_.registerButton, &QAbstractButton::clicked, this, [this] { registerUser(); });
    onSignal(ui_.removeUserButton, &QAbstractButton::clicked, this, [this] { removeUser(); });
}
