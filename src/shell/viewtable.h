#pragma once
// Which handler shows and hides which view of the main window. Each view has a
// flag of its own; a row sets or clears the flags of the views it names and
// leaves the others alone, and the user sees the frontmost view whose flag is set.
#include <array>
#include <optional>
#include <vector>

namespace larendo::shell {

// The views of the main window; the numbers are those of the forms' panels
// ("Panel1" ...), which stay the views' object names.
enum class View { Content = 1, Progress = 2, Test = 3, SignIn = 4, TestLog = 6, Settings = 7 };

// The views from back to front, as the forms stacked their panels.
inline constexpr View kStackingOrder[] = {View::Progress, View::Test,     View::Content,
                                          View::TestLog,  View::Settings, View::SignIn};

enum class ViewSwitch {
    FirstShow,       // main window first shown
    Document,        // any document item and "Помощь"
    MethodologyBack, // "Назад" under "Методические материалы"
    SignedIn,        // successful "Далее>>"
    BackToSignIn,    // "На форму авторизации"
    TestStart,       // start of a test run
    Progress,        // "Информация об успеваемости", also at the end of a run
    ProgressBack,    // progress view "<<Назад"
    TestLog,         // "Отчет по проведению тестов"
    TestLogBack,     // test-log view "<<Назад"
    Settings,        // "Настройки администратора"
    SettingsBack,    // settings view "Назад"
    SignOut,         // "Сменить пользователя": the sign-in view alone, as at start
};

struct ViewSwitchRow {
    ViewSwitch trigger;
    std::vector<View> shown;
    std::vector<View> hidden;
};

const ViewSwitchRow &viewSwitchRow(ViewSwitch trigger);

// The views' flags. At creation every view but the test log and the settings
// has its flag, as the forms were made: the sign-in view is in front.
class ViewFlags {
public:
    bool shown(View view) const { return flags_[static_cast<int>(view)]; }
    void set(View view, bool shown) { flags_[static_cast<int>(view)] = shown; }
    void apply(const ViewSwitchRow &row);
    // The frontmost view whose flag is set; nothing when no flag is.
    std::optional<View> front() const;

private:
    std::array<bool, 8> flags_{false, true, true, true, true, false, false, false}; // by the view's number
};

} // namespace larendo::shell
