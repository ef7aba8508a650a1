/*
 * Two helpers shared by shell windows. makeEdit places a named one-line edit at fixed coordinates,
 * and askRetryOrLeave turns a warning box's answer into a save choice.
 */
#include "viewparts.h"

#include "desktop/dialogs.h"
#include "desktop/look.h"

#include <QLineEdit>

namespace larendo::shell {

QLineEdit *makeEdit(QWidget *parent, const char *name, int x, int y, int w, int h, const QFont &font, bool password)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(x, y, w, h);
    edit->setFont(font);
    if (password)
        desktop::showAsStars(edit);
    return edit;
}

quiz::SaveChoice askRetryOrLeave(QWidget *parent, const QString &question, bool leaving)
{
    const desktop::Message box{desktop::MessageKind::Warning, QStringLiteral("Оценки не сохранены"), question,
                               leaving ? desktop::MessageButtons::RetryLeave : desktop::MessageButtons::RetryContinue};
    // Only MessageAnswer::Ok gives Retry; every other answer the box returns gives LeaveUnsaved.
    return desktop::showMessage(parent, box) == desktop::MessageAnswer::Ok ? quiz::SaveChoice::Retry
                                                                           : quiz::SaveChoice::LeaveUnsaved;
}

} // namespace larendo::shell
