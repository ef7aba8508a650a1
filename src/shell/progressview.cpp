/*
 * Lays out a fixed panel of twelve grade rows, a user name label and a hidden user chooser, and
 * fills the rows from the session. showGrades decides by role: a student's own grades appear at
 * once, while the administrator gets the chooser's list with nobody picked. Picking a name later
 * runs chooseUser, which asks the session for that user's grade texts. clear and setUsers leave
 * nobody's grades on screen.
 */
#include "progressview.h"

#include "desktop/controls.h"
#include "desktop/dialogs.h"
#include "desktop/look.h"
#include "platform/codec.h"
#include "session/session.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>

using namespace larendo;
using namespace larendo::desktop;

namespace larendo::shell {

ProgressView::ProgressView(session::Session &session, QString &mnemonics, QWidget *parent)
    : FixedLayoutView("Panel2", colors::Teal, parent), session_(session)
{
    const QFont bold16 = formFont("Times New Roman", 21, true);
    const QFont rowFont = formFont("Times New Roman", 19, true);
    makeLabel(this, "Label3", QStringLiteral("Информация об успеваемости пользователя"),
              formFont("Times New Roman", 29, true), colors::Black, 140, 24);
    QLabel *chooserLabel =
        makeLabel(this, "Label4", QStringLiteral("Выберите имя пользователя:"), bold16, colors::Black, 60, 90);
    // The chooser sits over the same place as the name label.
    userLabel_ = makeLabel(this, "Label5", QString(), bold16, colors::Yellow, 360, 90, 420, 28);
    userChooser_ = new QComboBox(this);
    userChooser_->setObjectName(QStringLiteral("ComboBox1"));
    userChooser_->setGeometry(360, 88, 420, 30);
    userChooser_->setFont(formFont("MS Sans Serif", 16, true));
    userChooser_->setVisible(false);
    keepRoomFor(userChooser_);
    chooserLabel->setBuddy(userChooser_); // names the chooser for a screen reader
    // A pick by the keyboard's arrows counts as one by the mouse.
    onSignal(userChooser_, &QComboBox::currentIndexChanged, this, [this] { chooseUser(); });

    makeLabel(this, "Label40", QStringLiteral("№ Теста (Темы)"), bold16, colors::White, 80, 146);
    makeLabel(this, "Label41", QStringLiteral("Оценка"), bold16, colors::White, 300, 146);
    constexpr int kRowTop = 184;
    constexpr int kRowStep = 34;
    // Rows k = 1 ... 12 step down 34 pixels. k = 1 gives Label6 and Label18 at y 184; k = 12 gives
    // Label17 and Label29 at y 558.
    for (int k = 1; k <= 12; ++k) {
        const QByteArray caption = "Label" + QByteArray::number(5 + k); // Label6 ... Label17
        const QByteArray grade = "Label" + QByteArray::number(17 + k);  // Label18 ... Label29
        const int y = kRowTop + (k - 1) * kRowStep;
        QLabel *row = makeLabel(this, caption.constData(), QStringLiteral("Тест №%1").arg(k), rowFont, colors::Black,
                                100, y, 200, 26);
        // The reference fills gradeLabels_ in test order at index k - 1, so showTexts can match
        // texts by position.
        QLabel *&gradeLabel = gradeLabels_[size_t(k - 1)];
        gradeLabel = makeLabel(this, grade.constData(), QStringLiteral("0"), rowFont, colors::Black, 330, y, 60, 26);
        if (k > 10) { // tests 11 and 12 have rows that are never shown
            row->setVisible(false);
            gradeLabel->setVisible(false);
        }
    }
    QLabel *note = makeLabel(this, "Label35", QStringLiteral("Здесь дана только традиционная оценка!!!!"),
                             formFont("Times New Roman", 37, true), colors::White, 450, 230, 420, 200);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    // Placed 16 pixels below where an eleventh row would start: 184 + 10 * 34 + 16 = 540, under
    // the tenth row, the last one shown.
    backButton_ = makeFlatButton(this, "SpeedButton4", QStringLiteral("<<Назад"), ":/images/btn_back.png",
                                 formFont("MS Sans Serif", 19, true), 100, kRowTop + 10 * kRowStep + 16, 200, 52);
    backButton_->setText(withMnemonic(backButton_->text(), mnemonics));
    onSignal(backButton_, &QAbstractButton::clicked, this, [this] { Q_EMIT back(); });
}

void ProgressView::showGrades()
{
    userLabel_->setText(session_.userName());
    if (session_.role() != session::Role::Administrator) {
        showTexts(session_.gradeTexts(session_.user()));
        return;
    }
    setUsers(session_.userNames());
    clearGrades();
}

void ProgressView::setUsers(const QStringList &names)
{
    // Blocks currentIndexChanged while refilling, so a new list does not run chooseUser; index -1
    // then leaves nobody picked.
    const QSignalBlocker quiet(userChooser_);
    setComboItems(userChooser_, names);
    userChooser_->setCurrentIndex(-1);
}

void ProgressView::setChooserShown(bool shown) { userChooser_->setVisible(shown); }

void ProgressView::clear()
{
    userChooser_->setVisible(false);
    userLabel_->clear();
    clearGrades();
}

QWidget *ProgressView::firstControl() const
{
    // The back button stands in whenever the chooser is hidden, so the first control is always one
    // that is shown.
    return userChooser_->isHidden() ? static_cast<QWidget *>(backButton_) : userChooser_;
}

void ProgressView::chooseUser()
{
    clearGrades(); // a load that fails leaves no other user's grades beside this name
    // Index -1, as after setUsers, leaves the rows blank.
    if (userChooser_->currentIndex() < 0)
        return;
    // The chosen name is turned back into bytes by platform::toAnsi before the session looks it
    // up.
    showTexts(session_.gradeTexts(platform::toAnsi(userChooser_->currentText())));
}

void ProgressView::showTexts(const QStringList &texts)
{
    // QStringList::value gives an empty string past the end, so a list shorter than twelve blanks
    // the remaining rows.
    for (size_t k = 0; k < gradeLabels_.size(); ++k)
        gradeLabels_[k]->setText(texts.value(qsizetype(k)));
}

void ProgressView::clearGrades()
{
    for (QLabel *label : gradeLabels_)
        label->clear();
}

} // namespace larendo::shell
