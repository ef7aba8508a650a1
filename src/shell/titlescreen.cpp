/*
 * Builds the start-up title dialog at a fixed 612 by 655 from a table of centred caption lines and
 * two centred pictures, then starts one timer that closes it after shownFor. Every way of closing
 * reaches done(), whose first pass stops the timer and shows the main window if one is set by
 * then. paintEvent reports the first paint through drawn() only after a zero-delay timer and a
 * sync() have handed that paint to the window system. Work connected to drawn() therefore starts
 * with the title already on screen.
 */
#include "titlescreen.h"

#include "desktop/controls.h"
#include "desktop/look.h"
#include "desktop/placement.h"

#include <QGuiApplication>
#include <QTimer>

using namespace larendo::desktop;

namespace larendo::shell {

namespace {
constexpr int kWidth = 612;
constexpr int kHeight = 655;
} // namespace

// With no parent the dialog is its own top-level window, and mainWindow_ is only kept to be shown
// later; it may still be null here and be set afterwards.
TitleScreen::TitleScreen(QWidget *mainWindow, std::chrono::milliseconds shownFor)
    : QDialog(nullptr), mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Титульный лист"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kWidth, kHeight);
    setBackground(this, colors::SkyBlue);
    setFont(formFont("Times New Roman", 16, true));

    struct Line {
        const char *name;
        int y;
        const char *text;
        int px;
        QColor color;
    };
    const Line lines[] = {
        {"Label6", 8, "Государственный педагогический университет", 19, colors::Black},
        {"Label7", 32, "Кафедра математики и методики её преподавания", 19, colors::Black},
        {"Label4", 232, "Электронное учебное издание", 21, colors::Black},
        {"Label1", 266, "Ларендо", 32, colors::Red},
        {"Label3", 312, "Автор материалов: преподаватель кафедры, кандидат педагогических наук", 16, colors::Blue},
        {"Label2", 336, "Разработчик программы: инженер-программист учебного центра", 16, colors::Blue},
        {"Label5", 368, "Для магистрантов специальности «Математика»", 16, colors::Black},
        {"Label8", 632, "Издательский центр университета, 2026", 16, colors::Black},
    };
    for (const Line &l : lines) {
        // Each label spans the whole width and is px plus 8 high, so the centred alignment centres
        // every line whatever its length; Label1 at 32 px gets a strip 40 high at y 266.
        QLabel *label = makeLabel(this, l.name, QString::fromUtf8(l.text), formFont("Times New Roman", l.px, true),
                                  l.color, 0, l.y, kWidth, l.px + 8);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    // The left edge (612 - 105) / 2 = 253 centres the 105-pixel emblem; the title picture uses the
    // same sum with 345.
    makePicture(this, "Image1", ":/images/emblem.png", (kWidth - 105) / 2, 56, 105, 105);
    makePicture(this, "Image2", ":/images/title.png", (kWidth - 345) / 2, 400, 345, 193);

    centreOnScreen(this);

    closeTimer_ = new QTimer(this);
    closeTimer_->setObjectName(QStringLiteral("Timer1"));
    closeTimer_->setInterval(shownFor);
    connect(closeTimer_, &QTimer::timeout, this, &QWidget::close);
    closeTimer_->start();
}

void TitleScreen::done(int result)
{
    // Every way of closing (timer, close button, Esc) passes here once.
    if (!closed_) {
        closed_ = true;
        closeTimer_->stop(); // after the title screen the timer has no further effect
        if (mainWindow_)
            mainWindow_->show();
    }
    QDialog::done(result);
}

void TitleScreen::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    if (painted_)
        return;
    painted_ = true;
    // After this paint reached the screen: the window system's buffered
    // requests are sent before the program goes on with work that blocks.
    QTimer::singleShot(0, this, [this] {
        QGuiApplication::sync();
        Q_EMIT drawn();
    });
}

} // namespace larendo::shell
