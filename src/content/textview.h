#pragma once
// A course page as text: shown with its headings, tables, pictures and links,
// and read by a screen reader as one text named by the page's title. The arrow
// keys move a caret through it, Tab and Shift+Tab go from link to link, Enter
// follows the link reached.
#include <QTextBrowser>

namespace larendo::content {

class TextView : public QTextBrowser {
    Q_OBJECT
public:
    explicit TextView(QWidget *parent = nullptr);

    // Shows a page of the course, at its top or at the place its address names.
    void showPage(const QUrl &page);

    // Course files are read whatever the letter case of their names; pages as
    // pageText gives them.
    QVariant loadResource(int type, const QUrl &name) override;

Q_SIGNALS:
    // A link to another document: a page, a book, a web address.
    void linkFollowed(const QUrl &target);

private:
    void follow(const QUrl &link);
    void goToAnchor(const QString &name);
};

// The course's file a local address names, found whatever the letter case of
// its folders and name (a course made on Windows); other addresses as they are.
QUrl resolvedIgnoringCase(const QUrl &url);

// A page's bytes as the view takes them: Windows-1251 unless the page declares
// UTF-8, and its style sheets without the comment marks old pages wrap them in
// (which would hide them from the view).
QString pageText(const QByteArray &bytes);

// Whether a page needs a browser to be shown as meant: scripts, frames,
// embedded objects. Commented-out markup does not count.
bool needsBrowser(const QString &page);

} // namespace larendo::content
