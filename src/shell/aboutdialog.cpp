/*
 * Builds the modal "О программе" dialog at a fixed 559 by 290 size: a picture, four fixed lines of
 * text down the right, the program's version under the picture and a fixed closing line. Two
 * labels start empty; showCourseFolder fills them later with the course folder and where it was
 * named. Each of those two is shortened in the middle to the label's width, and its whole text
 * becomes its tooltip.
 */
#include "aboutdialog.h"

#include "desktop/controls.h"
#include "desktop/look.h"
#include "desktop/placement.h"
#include "platform/commandline.h"

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

using namespace larendo::desktop;

namespace larendo::shell {

AboutDialog::AboutDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OKRightDlg"));
    setWindowTitle(QStringLiteral("О программе"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    setFixedSize(559, 290);
    setBackground(this, colors::SkyBlue);

    makePicture(this, "Image1", ":/images/about.png", 16, 16, 137, 129);

    const QFont font = formFont("Times New Roman", 16, true);
    const char *lines[] = {
        "Данное электронное пособие",
        "предназначено для изучения магистрантами",
        " специальности \"Математика\"",
        "по дисциплине \"Ларендо\"",
    };
    // The lines start at y 24 and step down by 26, so the four land at 24, 50, 76 and 102, clear
    // of Label5 at 170.
    int y = 24;
    // Counts from 1 so the loop's labels are named Label1 to Label4, next to the fixed Label5.
    int n = 1;
    for (const char *line : lines) {
        makeLabel(this, QByteArray("Label" + QByteArray::number(n++)).constData(), QString::fromUtf8(line), font,
                  colors::Black, 176, y, 370, 22);
        y += 26;
    }
    makeLabel(this, "Label5", QStringLiteral("Учебный центр кафедры, 2026 год"), font, colors::Black, 176, 170, 370,
              22);
    makeLabel(this, "VersionLabel", QStringLiteral("Версия %1").arg(larendo::platform::programVersion()),
              formFont("MS Sans Serif", 13), colors::Black, 16, 150, 137, 20);

    // A long path is shortened in the middle; the whole one is its tooltip and can be selected.
    const QFont small = formFont("MS Sans Serif", 13);
    // Its 527-pixel width is what setElided measures the text against.
    courseFolderLabel_ = makeLabel(this, "Label6", {}, small, colors::Black, 16, 196, 527, 20);
    courseFolderLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    originLabel_ = makeLabel(this, "CourseFolderOrigin", {}, small, colors::Black, 16, 216, 527, 20);
    originLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    centreOnScreen(this);

    closeButton_ = new QPushButton(QStringLiteral("&Закрыть"), this);
    closeButton_->setObjectName(QStringLiteral("OKBtn"));
    closeButton_->setFont(formFont("MS Sans Serif", 13, true));
    // (559 - 100) / 2 = 229 centres the 100-wide button in the dialog's fixed width.
    closeButton_->setGeometry((559 - 100) / 2, 246, 100, 30);
    closeButton_->setDefault(true);
    closeButton_->setAutoDefault(true);
    connect(closeButton_, &QPushButton::clicked, this, [this] { accept(); });
}

namespace {

void setElided(QLabel *label, const QString &text)
{
    // The width is read at call time, so the fixed geometry set in the constructor decides where
    // the middle is cut.
    label->setText(QFontMetrics(label->font()).elidedText(text, Qt::ElideMiddle, label->width()));
    label->setToolTip(text);
}

} // namespace

void AboutDialog::showCourseFolder(const QString &folder, const QString &origin)
{
    setElided(courseFolderLabel_, QStringLiteral("Папка курса: ") + QDir::toNativeSeparators(folder));
    // An empty origin leaves the label empty rather than showing a bare "()".
    setElided(originLabel_, origin.isEmpty() ? QString() : u'(' + origin + u')');
}

} // namespace larendo::shell
