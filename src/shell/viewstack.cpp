#include "viewstack.h"

#include "session/session.h"

#include "contentview.h"
#include "desktop/look.h"
#include "progressview.h"
#include "session/session.h"
#include "settingsview.h"
#include "signinview.h"
#include "testlogview.h"
#include "testview.h"

#include <QApplication>
#include <QStackedWidget>

#include <algorithm>

namespace larendo::shell {

// Asks for the room the view in front needed when it came in front: a window
// smaller than a view's fixed layout scrolls it, while the browser and the
// log fit any window. Measured once, so that a long answer on a later
// question does not widen the test view beyond the window.
class ViewStack::Pages : public QStackedWidget {
public:
    QSize minimumSizeHint() const override { return needed_; }
    void bringToFront(QWidget *page)
    {
        setCurrentWidget(page);
        needed_ = page->minimumSizeHint();
        updateGeometry();
    }

private:
    QSize needed_;
};

ViewStack::ViewStack(larendo::session::Session &session, const QString &menuLetters, QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("ClientScroller"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    stack_ = new Pages;
    stack_->setObjectName(QStringLiteral("ClientArea"));
    larendo::desktop::setBackground(stack_, larendo::desktop::colors::BtnFace);
    setWidget(stack_);
    // One view is seen at a time: each takes its letters from those the menu bar left, so
    // that every "Назад" has the same one.
    QString signInLetters = menuLetters, progressLetters = menuLetters, testLogLetters = menuLetters,
            settingsLetters = menuLetters;
    signIn_ = new SignInView(session, signInLetters);
    progress_ = new ProgressView(session, progressLetters);
    testLog_ = new TestLogView(session, testLogLetters);
    settings_ = new SettingsView(session, settingsLetters);
    content_ = new ContentView(session.course());
    test_ = new TestView(session);
    blank_ = new QWidget;
    for (QWidget *page :
         std::initializer_list<QWidget *>{blank_, progress_, test_, content_, testLog_, settings_, signIn_})
        stack_->addWidget(page);
    const std::optional<View> front = flags_.front();
    stack_->bringToFront(front ? view(*front) : blank_);
    // Keyboard focus that moves out of sight, as with the arrow keys, scrolls the view after it.
    focusFollower_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && stack_->isAncestorOf(now))
            scrollTo(now);
    });
}

// The views go before the QObject part would drop the focus follower.
ViewStack::~ViewStack() { disconnect(focusFollower_); }

QWidget *ViewStack::view(View view) const
{
    switch (view) {
    case View::Content:
        return content_;
    case View::Progress:
        return progress_;
    case View::Test:
        return test_;
    case View::SignIn:
        return signIn_;
    case View::TestLog:
        return testLog_;
    case View::Settings:
        return settings_;
    }
    return nullptr;
}

// The keyboard focus in a view put behind goes on as by Tab to the view in
// front (followFront), as when the forms hid the panel that held it: a field
// it reaches has its text selected, to be typed over.
std::optional<View> ViewStack::apply(const larendo::shell::ViewSwitchRow &row)
{
    flags_.apply(row);
    const std::optional<View> front = flags_.front();
    QWidget *page = front ? view(*front) : blank_;
    QWidget *focus = QApplication::focusWidget();
    if (page != stack_->currentWidget() && focus && stack_->currentWidget()->isAncestorOf(focus)) {
        focusHandedOver_ = true;
        focus->clearFocus();
    }
    stack_->setCurrentWidget(page);
    return front;
}

void ViewStack::followFront()
{
    const std::optional<View> front = flags_.front();
    stack_->bringToFront(front ? view(*front) : blank_);
    // Only a view with a text cursor repaints at idle, so only such a view sends the
    // browser out; going out costs a new native window, which a user may see flicker.
    if (front == View::Content || front == View::SignIn || front == View::Settings)
        content_->placeBrowser(front == View::Content);
    if (QWidget *first = firstControl())
        first->setFocus(focusHandedOver_ ? Qt::TabFocusReason : Qt::OtherFocusReason);
    focusHandedOver_ = false;
}

QWidget *ViewStack::firstControl() const
{
    switch (flags_.front().value_or(View::Test)) {
    case View::SignIn:
        return signIn_->firstControl();
    case View::Progress:
        return progress_->firstControl();
    case View::Settings:
        return settings_->firstControl();
    case View::TestLog:
        return testLog_->firstControl();
    case View::Content:
        return content_->browser();
    case View::Test:
        return nullptr; // the test view focuses its first answer with each question
    }
    return nullptr;
}

// Brings a control into sight; of one wider or taller than the view, its
// beginning, where a caption starts.
void ViewStack::scrollTo(QWidget *control)
{
    const QRect area(control->mapTo(stack_, QPoint(0, 0)), control->size());
    const QSize seen = viewport()->size();
    const int xMargin = std::min(area.width(), seen.width()) / 2;
    const int yMargin = std::min(area.height(), seen.height()) / 2;
    ensureVisible(area.left() + xMargin, area.top() + yMargin, xMargin, yMargin);
}

} // namespace larendo::shell
