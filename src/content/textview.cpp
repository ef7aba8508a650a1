#include "textview.h"

#include "desktop/readonlytextaccessible.h"
#include "platform/codec.h"
#include "platform/paths.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace larendo::content {

namespace {

// The view as assistive technology sees it: a read-only text (a browser's
// text box is presented as a label, which screen readers neither read by
// lines nor from the caret), its caret and selection the view's own, its
// lines those on the screen.
class TextViewAccessible : public desktop::ReadOnlyTextAccessible {
public:
    explicit TextViewAccessible(TextView *view) : ReadOnlyTextAccessible(view) {}

    void selection(int index, int *start, int *end) const override
    {
        const QTextCursor cursor = view()->textCursor();
        *start = *end = 0;
        if (index == 0 && cursor.hasSelection()) {
            *start = cursor.selectionStart();
            *end = cursor.selectionEnd();
        }
    }
    int selectionCount() const override { return view()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { setCursorPosition(cursorPosition()); }
    void setSelection(int, int start, int end) override
    {
        QTextCursor cursor = view()->textCursor();
        cursor.setPosition(bounded(start));
        cursor.setPosition(bounded(end), QTextCursor::KeepAnchor);
        view()->setTextCursor(cursor);
    }
    int cursorPosition() const override { return view()->textCursor().position(); }
    void setCursorPosition(int position) override
    {
        QTextCursor cursor = view()->textCursor();
        cursor.setPosition(bounded(position));
        view()->setTextCursor(cursor);
    }

    // The document's positions are the text's offsets: a picture is one
    // character, read as a blank.
    QString text(int start, int end) const override
    {
        QString part = view()->toPlainText().mid(start, std::max(0, end - start));
        part.replace(QChar::ObjectReplacementCharacter, u' ');
        return part;
    }
    int characterCount() const override { return std::max(0, view()->document()->characterCount() - 1); }

    QRect characterRect(int offset) const override
    {
        QTextCursor cursor(view()->document());
        cursor.setPosition(bounded(offset));
        QRect r = view()->cursorRect(cursor);
        const QString c = text(offset, offset + 1);
        r.setWidth(c.isEmpty() ? 1 : QFontMetrics(cursor.charFormat().font()).horizontalAdvance(c));
        return QRect(view()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return view()->cursorForPosition(view()->viewport()->mapFromGlobal(point)).position();
    }
    void scrollToSubstring(int start, int) override
    {
        setCursorPosition(start);
        view()->ensureCursorVisible();
    }
    QString attributes(int, int *start, int *end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

    // A line is one on the screen, a paragraph a block of the page; other
    // units are left to the interface's own search.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        if (!spanAt(offset, type, start, end))
            return QAccessibleTextInterface::textAtOffset(offset, type, start, end);
        return text(*start, *end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        if (!spanAt(offset, type, start, end))
            return QAccessibleTextInterface::textBeforeOffset(offset, type, start, end);
        if (*start <= 0 || !spanAt(*start - 1, type, start, end)) {
            *start = *end = -1;
            return {};
        }
        return text(*start, *end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        if (!spanAt(offset, type, start, end))
            return QAccessibleTextInterface::textAfterOffset(offset, type, start, end);
        if (*end >= characterCount() || !spanAt(*end, type, start, end)) {
            *start = *end = -1;
            return {};
        }
        return text(*start, *end);
    }

private:
    TextView *view() const { return static_cast<TextView *>(widget()); }
    int bounded(int offset) const { return std::clamp(offset, 0, characterCount()); }

    // The line or paragraph that holds offset, with the paragraph's break when
    // it ends one, as a text box gives it; false for other units.
    bool spanAt(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const
    {
        if (type != QAccessible::LineBoundary && type != QAccessible::ParagraphBoundary)
            return false;
        const QTextBlock block = view()->document()->findBlock(bounded(offset));
        *start = block.position();
        *end = block.position() + block.length();
        const QTextLayout *layout = block.layout();
        if (type == QAccessible::LineBoundary && layout && layout->lineCount() > 1) {
            const QTextLine line = layout->lineForTextPosition(bounded(offset) - block.position());
            if (line.isValid()) {
                *start = block.position() + line.textStart();
                if (line.lineNumber() < layout->lineCount() - 1)
                    *end = *start + line.textLength();
            }
        }
        *end = std::min(*end, characterCount());
        return true;
    }
};

QAccessibleInterface *textViewAccessible(const QString &, QObject *object)
{
    if (auto *view = qobject_cast<TextView *>(object))
        return new TextViewAccessible(view);
    return nullptr;
}

// Where the anchor of that name is in the document; -1 when it has none.
int anchorPosition(const QTextDocument *document, const QString &name)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().anchorNames().contains(name))
                return it.fragment().position();
        }
    }
    return -1;
}

} // namespace

QUrl resolvedIgnoringCase(const QUrl &url)
{
    if (!url.isLocalFile())
        return url;
    QUrl resolved = QUrl::fromLocalFile(
        QDir::fromNativeSeparators(platform::resolveIgnoringCase(QDir::toNativeSeparators(url.toLocalFile()))));
    resolved.setFragment(url.fragment());
    return resolved;
}

QString pageText(const QByteArray &bytes)
{
    static const QRegularExpression utf8(QStringLiteral("charset\\s*=\\s*[\"']?utf-8"),
                                         QRegularExpression::CaseInsensitiveOption);
    // <style> <!-- rules --> </style>: the view would take the rules for a comment.
    static const QRegularExpression wrappedStyle(QStringLiteral("(<style\\b[^>]*>)\\s*<!--(.*?)-->\\s*(</style\\s*>)"),
                                                 QRegularExpression::CaseInsensitiveOption
                                                     | QRegularExpression::DotMatchesEverythingOption);
    QString page;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        page = QString::fromUtf8(bytes.mid(3));
    else if (utf8.match(QString::fromLatin1(bytes.left(2048))).hasMatch())
        page = QString::fromUtf8(bytes);
    else
        page = platform::fromAnsi(bytes);
    page.replace(wrappedStyle, QStringLiteral("\\1\\2\\3"));
    return page;
}

bool needsBrowser(const QString &page)
{
    static const QRegularExpression comment(QStringLiteral("<!--.*?-->"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression active(QStringLiteral("<\\s*(script|frameset|iframe|object|embed|applet)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    return QString(page).remove(comment).contains(active);
}

TextView::TextView(QWidget *parent) : QTextBrowser(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(textViewAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::StrongFocus);
    setOpenLinks(false);
    setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    // What a page that sets no font of its own is shown in, as browsers show it;
    // not the windows' small font. The view's own: each page's document takes it.
    setFont(QFont(QStringLiteral("Times New Roman"), 12));
    document()->setDocumentMargin(8);
    connect(this, &QTextBrowser::anchorClicked, this, &TextView::follow);
}

void TextView::showPage(const QUrl &page)
{
    setSource(resolvedIgnoringCase(page), QTextDocument::HtmlResource);
    if (page.hasFragment())
        goToAnchor(page.fragment());
    const QString title = documentTitle().simplified();
    setAccessibleName(title.isEmpty() ? QFileInfo(page.toLocalFile()).fileName() : title);
}

QVariant TextView::loadResource(int type, const QUrl &name)
{
    if (!name.isLocalFile())
        return QTextBrowser::loadResource(type, name);
    const QUrl file = resolvedIgnoringCase(name);
    if (type != QTextDocument::HtmlResource)
        return QTextBrowser::loadResource(type, file);
    QFile page(file.toLocalFile());
    if (!page.open(QIODevice::ReadOnly))
        return QStringLiteral("<p>Файл «%1» не найден.</p>")
            .arg(QDir::toNativeSeparators(name.toLocalFile()).toHtmlEscaped());
    return pageText(page.readAll());
}

// A link within the page scrolls to its place; one elsewhere is the viewer's.
void TextView::follow(const QUrl &link)
{
    const QUrl target = source().resolved(link);
    if (target.adjusted(QUrl::RemoveFragment) == source().adjusted(QUrl::RemoveFragment) && target.hasFragment()) {
        goToAnchor(target.fragment());
        return;
    }
    Q_EMIT linkFollowed(target);
}

// The caret goes with the view, so that a reader reads on from the place reached.
void TextView::goToAnchor(const QString &name)
{
    const int position = anchorPosition(document(), name);
    if (position < 0)
        return;
    QTextCursor cursor = textCursor();
    cursor.setPosition(position);
    setTextCursor(cursor);
    scrollToAnchor(name);
}

} // namespace larendo::content
