/*
 * Holds the table of view switches and the operations on view flags. A handler's trigger is looked
 * up to get its row, the row sets and clears flags on a ViewFlags, and front() then walks
 * kStackingOrder from back to front to pick the view the user sees.
 */
#include "viewtable.h"

namespace larendo::shell {

namespace {

using enum View;

// Views named in neither list keep their flag. BackToSignIn clears nothing, yet the sign-in view
// still comes to the front, because it stacks last in kStackingOrder.
const ViewSwitchRow kTable[] = {
    {ViewSwitch::FirstShow, {SignIn}, {Content, Progress, Test, TestLog}},
    {ViewSwitch::Document, {Content}, {Progress, Test, SignIn, TestLog}},
    {ViewSwitch::MethodologyBack, {Content}, {Settings}},
    {ViewSwitch::SignedIn, {Content}, {Progress, Test, SignIn, TestLog}},
    {ViewSwitch::BackToSignIn, {SignIn}, {}},
    {ViewSwitch::TestStart, {Test}, {Content, Progress, SignIn, TestLog}},
    {ViewSwitch::Progress, {Progress}, {Content, Test, SignIn}},
    {ViewSwitch::ProgressBack, {Content}, {Progress, Test, SignIn, TestLog}},
    {ViewSwitch::TestLog, {TestLog}, {Content, Progress, Test, SignIn}},
    {ViewSwitch::TestLogBack, {Content}, {Progress, Test, SignIn, TestLog}},
    {ViewSwitch::Settings, {Settings}, {Content, Progress, Test, SignIn, TestLog}},
    {ViewSwitch::SettingsBack, {Content}, {Settings}},
    {ViewSwitch::SignOut, {SignIn}, {Content, Progress, Test, TestLog, Settings}},
};

} // namespace

// This is a linear search over the thirteen rows, and the first row whose trigger matches is
// returned.
const ViewSwitchRow &viewSwitchRow(ViewSwitch trigger)
{
    for (const ViewSwitchRow &row : kTable) {
        if (row.trigger == trigger)
            return row;
    }
    return kTable[0]; // unreachable: every trigger has a row
}

// Shown views are set before hidden ones are cleared, so a view named in both lists would end up
// cleared.
void ViewFlags::apply(const ViewSwitchRow &row)
{
    for (const View v : row.shown)
        set(v, true);
    for (const View v : row.hidden)
        set(v, false);
}

std::optional<View> ViewFlags::front() const
{
    std::optional<View> front;
    // The last flagged view in back-to-front order wins. With Content and Settings flagged,
    // Settings comes later and is returned.
    for (const View v : kStackingOrder) {
        if (shown(v))
            front = v;
    }
    return front;
}

} // namespace larendo::shell
