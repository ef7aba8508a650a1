/*
 * Shows the test log as monospaced text beside a back button. The constructor sets up both
 * controls. load() fills the text from the session's store, reading the file at the session's
 * test-log path. A click on the button only emits back(), and whoever listens chooses the next
 * view.
 */
#include "testlogview.h"

#include "admin/testlog.h"
#include "desktop/controls.h"
#include "desktop/dialogs.h"
#include "desktop/logview.h"
#include "desktop/look.h"
#include "session/session.h"

#include <QHBoxLayout>
#include <QToolButton>

using namespace larendo;
using namespace larendo::desktop;

namespace larendo::shell {

TestLogView::TestLogView(session::Session &session, QString &mnemonics, QWidget *parent)
    : QFrame(parent), session_(session)
{
    setPanelLook(this, "Panel6", colors::BtnFace);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    logText_ = new LogView(this);
    logText_->setObjectName(QStringLiteral("Memo2"));
    logText_->setAccessibleName(QStringLiteral("Отчет по проведению тестов"));
    logText_->setFont(formFont("Courier New", 15));
    layout->addWidget(logText_, 1);
    backButton_ = makeFlatButton(this, "SpeedButton5", QStringLiteral("<<Назад"), ":/images/btn_back.png",
                                 formFont("MS Sans Serif", 19, true), 0, 0, 170, 52);
    // The fixed size keeps the button at 170 by 52 while the log, added with stretch factor 1,
    // takes all the width the layout has left.
    backButton_->setFixedSize(170, 52);
    // The mnemonic letter comes from the string the caller passes by reference, so the letters
    // this view may use are the caller's to give.
    backButton_->setText(withMnemonic(backButton_->text(), mnemonics));
    layout->addWidget(backButton_, 0, Qt::AlignTop);
    onSignal(backButton_, &QAbstractButton::clicked, this, [this] { Q_EMIT back(); });
}

// The log is read at each call rather than once, so runs logged since the view was last opened
// appear.
void TestLogView::load() { logText_->setLines(session_.store().testLogLines(session_.testLogPath())); }

// The text, where a screen reader starts reading and Ctrl+End goes to the latest runs.
QWidget *TestLogView::firstControl() const { return logText_; }

} // namespace larendo::shell
