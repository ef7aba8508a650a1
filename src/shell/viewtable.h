#pragma once
// Which handler shows and hides which view of the main window. Panels a row
// does not name keep their flag, by construction: only the named ones are touched.
#include <span>
#include <vector>

namespace larendo::shell {

// The views of the main window; the numbers are those of the forms' panels
// ("Panel1" ...), which stay the views' object names.
enum class View { Content = 1, Progress = 2, Test = 3, SignIn = 4, TestLog = 6, Settings = 7 };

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

} // namespace larendo::shell
