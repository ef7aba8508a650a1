/*
 * Builds the modeless "Об авторе" window: two pictures, six word-wrapped lines of text and a
 * closing line. A close button and the Esc key both close the window. bringBack shows it again in
 * front and within the screen, also after it was minimised.
 */
#include "authorwindow.h"

#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

#include "desktop/controls.h"
#include "desktop/look.h"
#include "desktop/placement.h"

using namespace larendo::desktop;

namespace larendo::shell {

AuthorWindow::AuthorWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Об авторе"));
    setGeometry(265, 236, 589, 439);
    setBackground(this, colors::GradientActiveCaption);

    makePicture(this, "Image2", ":/images/author.png", 8, 8, 185, 193);
    makePicture(this, "Image1", ":/images/developer.png", 376, 208, 201, 193);

    const QFont font = formFont("Times New Roman", 19, true);
    // Every line shares the bold 19-point font and a 370 by 48 box; word wrap lets a long line
    // take two rows inside that height.
    auto text = [&](const char *name, const char *line, const QColor &color, int x, int y) {
        QLabel *label = makeLabel(this, name, QString::fromUtf8(line), font, color, x, y, 370, 48);
        label->setWordWrap(true);
    };
    text("Label1", "Автор материалов:", colors::Red, 208, 16);
    text("Label2", "преподаватель, кандидат педагогических наук, доцент", colors::Black, 208, 56);
    text("Label3", "кафедра математики и методики её преподавания", colors::Black, 208, 110);
    text("Label4", "Разработчик программы:", colors::Blue, 8, 216);
    text("Label5", "инженер-программист учебного центра", colors::Black, 8, 256);
    text("Label6", "кафедра информационных технологий", colors::Black, 8, 310);
    makeLabel(this, "Label7", QStringLiteral("Учебный центр кафедры, 2026 год"), formFont("Times New Roman", 16, true),
              colors::Black, 8, 395, 360, 22);

    // A way out for the keyboard: Esc, or the button that takes the focus.
    auto *close = new QPushButton(QStringLiteral("&Закрыть"), this);
    close->setObjectName(QStringLiteral("CloseButton"));
    close->setFont(formFont("MS Sans Serif", 16, true));
    close->setGeometry(208, 168, 120, 32);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // The shortcut belongs to this window, so Esc closes it only while it is active.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
    close->setFocus();
}

void AuthorWindow::bringBack()
{
    // Clearing only the minimised bit restores the window and keeps its other states; the fit to
    // the screen comes before show so it appears already placed, then raise and activateWindow
    // bring it in front with the focus.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    fitOnScreen(this);
    show();
    raise();
    activateWindow();
}

} // namespace larendo::shell
