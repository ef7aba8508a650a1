#pragma once
// What more than one window of the shell makes or asks alike.
#include "quiz/pendinggrades.h"

#include <QFont>
#include <QString>

class QLineEdit;
class QWidget;

namespace larendo::shell {

// A one-line edit at a fixed place; a password one shows stars.
QLineEdit *makeEdit(QWidget *parent, const char *name, int x, int y, int w, int h, const QFont &font,
                    bool password = false);

// Asks whether a grade save that failed is to be tried again or left, the
// grades then kept on this computer.
// leaving: the student is leaving the program or the computer («Выйти без
// сохранения»); else the program goes on («Продолжить»).
quiz::SaveChoice askRetryOrLeave(QWidget *parent, const QString &question, bool leaving);

} // namespace larendo::shell
