/*
 * Builds widgets at fixed places with names, fonts and colours, plus helpers the forms share.
 * Mnemonics are chosen across several captions through one used-letters string that the caller
 * keeps between calls. makePicture reads through ownPicture, and makePanel gives its frame the
 * look of setPanelLook.
 */
#include "controls.h"

#include "flatbutton.h"
#include "look.h"

#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QMenuBar>
#include <QStringListModel>
#include <QStyle>
#include <QStyleOptionMenuItem>

namespace larendo::desktop {

QString withMnemonic(const QString &caption, QString &used)
{
    QString marked = caption;
    // Ampersands already in the caption are doubled so they show as themselves; the loop skips
    // each pair. "R&D" becomes "R&&D", then "&R&&D" with "r" added to used.
    marked.replace(u'&', QStringLiteral("&&"));
    for (qsizetype i = 0; i < marked.size(); ++i) {
        const QChar c = marked[i];
        if (c == u'&') {
            ++i; // an escaped ampersand
            continue;
        }
        // Only letters and digits qualify, and a letter counts as used in either case.
        if (!c.isLetterOrNumber() || used.contains(c.toLower()))
            continue;
        used += c.toLower();
        // One mnemonic per caption: the first free letter gets it and the search stops.
        marked.insert(i, u'&');
        return marked;
    }
    return marked;
}

void setComboItems(QComboBox *combo, const QStringList &texts)
{
    // A model already set by an earlier call is reused; on the first call the combo's own model is
    // replaced by one it owns.
    auto *model = qobject_cast<QStringListModel *>(combo->model());
    if (!model) {
        model = new QStringListModel(combo);
        combo->setModel(model);
    }
    model->setStringList(texts);
}

void fitMenuBarFont(QMenuBar *menuBar, const QStringList &captions, int width, int largest, int smallest)
{
    QStyle *style = menuBar->style();
    // Margins and panel width count on both sides of the bar.
    const int margins = 2
                        * (style->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, menuBar)
                           + style->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, menuBar));
    const int spacing = style->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, menuBar);
    QFont font = menuBar->font();
    // The first size that fits is kept; when none fits the loop ends on smallest, which is kept as
    // well. With largest below smallest no size is tried and the bar keeps its current font.
    for (int px = largest; px >= smallest; --px) {
        font.setPixelSize(px);
        const QFontMetrics metrics(font);
        int needed = margins;
        for (const QString &caption : captions) {
            QStyleOptionMenuItem option;
            option.initFrom(menuBar);
            option.text = caption;
            option.fontMetrics = metrics;
            option.menuItemType = QStyleOptionMenuItem::Normal;
            // Each item takes the width the style gives for its caption drawn with the mnemonic,
            // plus the spacing; margins 4 and two 50-pixel items with spacing 2 need 108.
            needed += style
                          ->sizeFromContents(QStyle::CT_MenuBarItem, &option,
                                             metrics.size(Qt::TextShowMnemonic, caption), menuBar)
                          .width()
                      + spacing;
        }
        if (needed <= width || px == smallest)
            break;
    }
    menuBar->setFont(font);
}

QPixmap ownPicture(const QString &file)
{
    // The format is fixed and detection off, so no plugin is asked; a file that is not PNG gives a
    // null picture.
    QImageReader reader(file, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QLabel *makePicture(QWidget *parent, const char *name, const char *file, int x, int y, int w, int h)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setPixmap(ownPicture(QString::fromLatin1(file)));
    label->setScaledContents(true);
    label->setGeometry(x, y, w, h);
    return label;
}

QFrame *makePanel(QWidget *parent, const char *name, const QColor &color)
{
    auto *panel = new QFrame(parent);
    setPanelLook(panel, name, color);
    return panel;
}

void setPanelLook(QFrame *panel, const char *name, const QColor &color)
{
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    setBackground(panel, color);
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QFont &font, const QColor &color, int x,
                  int y, int w, int h)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // Only a box with both sides positive is used; otherwise the label takes its text's size at
    // the given place.
    if (w > 0 && h > 0)
        label->setGeometry(x, y, w, h);
    else {
        label->adjustSize();
        label->move(x, y);
    }
    return label;
}

QToolButton *makeFlatButton(QWidget *parent, const char *name, const QString &caption, const char *picture,
                            const QFont &font, int x, int y, int w, int h)
{
    auto *button = new FlatButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setFont(font);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    // Without a picture the button shows its caption alone.
    if (picture) {
        button->setIcon(QIcon(QString::fromLatin1(picture)));
        // The icon is a square 12 pixels smaller than the button's height: 40 gives 28 by 28.
        button->setIconSize(QSize(h - 12, h - 12));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    button->setGeometry(x, y, w, h);
    return button;
}

} // namespace larendo::desktop
