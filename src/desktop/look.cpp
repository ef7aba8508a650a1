#include "look.h"

#include "passwordecho.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>

namespace larendo::desktop {

QFont formFont(const char *family, int pixelHeight, bool bold, bool italic)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

void setBackground(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

namespace {

// The application's style, with what the forms had that it lacks: "*" as the
// password character, the Alt key taking the keyboard to the menu bar, and
// narrower menu bar items.
class FormStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
    // Menu bar items as tight as the desktop the forms were drawn for had them.
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_MenuBarItem)
            result.rwidth() -= 8;
        return result;
    }
};

QStyle *formStyle()
{
    static QPointer<FormStyle> style;
    if (!style) {
        style = new FormStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

} // namespace

void showAsStars(QLineEdit *edit)
{
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyle(formStyle());
    tellPasswordsAsStars(); // and a screen reader hears the stars, not the letters
}

void reachByAltKey(QMenuBar *menuBar) { menuBar->setStyle(formStyle()); }

// Draws the keyboard focus of a control: a frame that shows on any background.
void drawFocusFrame(QWidget *widget)
{
    QPainter painter(widget);
    QPen pen(widget->palette().color(QPalette::Highlight), 2, Qt::DashLine);
    painter.setPen(pen);
    painter.drawRect(widget->rect().adjusted(1, 1, -2, -2));
}

} // namespace larendo::desktop
