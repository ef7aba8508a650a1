#pragma once
// The main menu as data: items in their order, each with its level in the
// tree, its caption, whether it is visible when the window is created, the
// picture beside it (submenu items only), and what choosing it does. The
// action has no default: a row without one does not compile, and the table is
// checked at compile time against its tree and the content table.
#include <QList>

#include <span>
#include <variant>

namespace larendo::shell {

// What the main window does for an item that opens no document, presentation
// or test: the window maps each to its handler.
enum class Command {
    LeaveMethodology, // "Назад" under "Методические материалы"
    ShowProgress,
    ShowGradeSheet,
    ShowTestAnalysis,
    ShowClassNow,
    ShowTestLog,
    ShowSettings,
    EditTests,
    BackToSignIn,
    SwitchUser,
    ShowAbout,
    ShowAuthor,
    Exit,
};

// The header of a submenu: opens its items, does nothing itself.
struct Submenu {};
// Opens the content table's document of the item.
struct Document {};
// Starts the content table's presentation of the item.
struct Presentation {};
// Starts test number (1 ... 12); the item is named after the test.
struct Test {
    int number;
};
// A lecture place of the tree the course does not fill; never shown.
struct NotInCourse {};

class MenuAction {
public:
    constexpr MenuAction(Submenu s) : what_(s) {}
    constexpr MenuAction(Command c) : what_(c) {}
    constexpr MenuAction(Document d) : what_(d) {}
    constexpr MenuAction(Presentation p) : what_(p) {}
    constexpr MenuAction(Test t) : what_(t) {}
    constexpr MenuAction(NotInCourse n) : what_(n) {}

    using Kind = std::variant<Submenu, Command, Document, Presentation, Test, NotInCourse>;
    constexpr const Kind &what() const { return what_; }

private:
    Kind what_;
};

struct MenuEntry {
    const char *name;    // object name of the item's action
    int level;           // 0 top level, 1 submenu item, 2 item of a nested submenu
    const char *caption; // UTF-8
    bool visibleAtCreation;
    const char *icon; // resource path of the picture, nullptr for top-level items
    MenuAction action;
};

std::span<const MenuEntry> menuTable();

// The keys of the menu items the handlers show and hide: the object names of
// the forms' items, which the table above also uses.
namespace menu {
inline constexpr const char *kContents = "N0";          // "Содержание": lectures and tests
inline constexpr const char *kPractice = "Nprak";       // "Практические занятия"
inline constexpr const char *kCheckpoint = "Nrk";       // "Рубежный контроль"
inline constexpr const char *kAdministration = "Nadm";  // "Администрирование"
inline constexpr const char *kProgress = "Ni";          // "Информация об успеваемости"
inline constexpr const char *kGradeSheet = "Nved";      // "Ведомость"
inline constexpr const char *kTestAnalysis = "Nanaliz"; // "Анализ теста"
inline constexpr const char *kClassNow = "NclassNow";   // "Класс сейчас": with a class server only
inline constexpr const char *kReports = "notch";        // "Отчет"
inline constexpr const char *kSettings = "Ntun";        // "Настройки администратора"
inline constexpr const char *kEditTests = "nred";       // "Редактировать тесты"
inline constexpr const char *kBackToSignIn = "NaFormuAvtorizazii";
inline constexpr const char *kSwitchUser = "NSmena";
// Lectures 1 ... 10 and practice topics 1 ... 15 in their order: the forms
// numbered their items as they were added, not as the course runs.
inline constexpr const char *kLectures[] = {"n1", "N2", "N3", "N33", "N34", "N39", "N312", "N313", "N81", "N4"};
inline constexpr const char *kPracticeTopics[] = {"N11", "N22",  "N31", "N41",  "N51",  "N61",  "N71", "N82",
                                                  "N91", "N101", "N7",  "N122", "N131", "N141", "N151"};
} // namespace menu

// The numbers of the tests the menu offers: its test items that are ever shown.
QList<int> offeredTests();

} // namespace larendo::shell
