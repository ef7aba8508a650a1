/*
 * Holds the main menu as one constexpr table of rows in display order and proves it sound at
 * compile time. A static_assert runs tableIsSound, which walks the rows checking the tree's levels
 * against submenu headers, matches document and presentation rows against the content table in
 * both directions, and checks each test row's name against its number. At run time menuTable hands
 * out the whole table as a span, and offeredTests reads test numbers from it; neither changes the
 * table.
 */
#include "menutable.h"

#include "content/contenttable.h"

namespace larendo::shell {

namespace {

// Qt resource paths, one per kind of submenu item; several rows share each, and top-level rows
// take nullptr instead.
constexpr const char *kLecture = ":/images/menu_lecture.png";
constexpr const char *kTest = ":/images/menu_test.png";
constexpr const char *kPrak = ":/images/menu_prak.png";
constexpr const char *kControl = ":/images/menu_control.png";
constexpr const char *kMethod = ":/images/menu_method.png";
constexpr const char *kBack = ":/images/menu_back.png";
constexpr const char *kSlides = ":/images/menu_presentation.png";
constexpr const char *kBook = ":/images/menu_book.png";
constexpr const char *kPdf = ":/images/menu_pdf.png";
constexpr const char *kProgress = ":/images/menu_progress.png";
constexpr const char *kReport = ":/images/menu_report.png";
constexpr const char *kSettings = ":/images/menu_settings.png";
constexpr const char *kEdit = ":/images/menu_edit.png";
constexpr const char *kAbout = ":/images/menu_about.png";
constexpr const char *kHelp = ":/images/menu_help.png";
constexpr const char *kAuthor = ":/images/menu_author.png";

// Row order is menu order, and each row's level says how it nests under the nearest earlier row of
// a lower level. tableIsSound rejects the table at compile time if a header has no items, a level
// jumps by more than one, or a row's action disagrees with the content table.
constexpr MenuEntry kMenu[] = {
    {menu::kContents, 0, "Содержание", false, nullptr, Submenu{}},
    {menu::kLectures[0], 1, "1. Научно-исследовательская деятель-ность. Методы научного ис-следования", true, kLecture,
     Document{}},
    {"test1", 1, "Тестирование №1", true, kTest, Test{1}},
    {menu::kLectures[1], 1, "2. Методика исследования", true, kLecture, Document{}},
    {"test2", 1, "Тестирование №2", true, kTest, Test{2}},
    {menu::kLectures[2], 1, "3. Накопление и обработка научной информации", true, kLecture, Document{}},
    {"test3", 1, "Тестирование №3", true, kTest, Test{3}},
    {menu::kLectures[3], 1,
     "4. Планирование, организация, структу-ра, оформление  и написание исследо-вательской работы", true, kLecture,
     Document{}},
    {"test4", 1, "Тестирование №4", true, kTest, Test{4}},
    {menu::kLectures[4], 1, "5. Представление результатов исследо-вательской деятельности", true, kLecture, Document{}},
    {"test5", 1, "Тестирование №5", true, kTest, Test{5}},
    // Lectures and tests 6 to 10 are part of the tree but never shown.
    {menu::kLectures[5], 1, "6. Лекция 6", false, kLecture, NotInCourse{}},
    {"test6", 1, "Тестирование №6", false, kTest, Test{6}},
    {menu::kLectures[6], 1, "7. Лекция 7", false, kLecture, NotInCourse{}},
    {"test7", 1, "Тестирование №7", false, kTest, Test{7}},
    {menu::kLectures[7], 1, "8. Лекция 8", false, kLecture, NotInCourse{}},
    {"test8", 1, "Тестирование №8", false, kTest, Test{8}},
    {menu::kLectures[8], 1, "9. Лекция 9", false, kLecture, NotInCourse{}},
    {"test9", 1, "Тестирование №9", false, kTest, Test{9}},
    {menu::kLectures[9], 1, "10. Лекция 10", false, kLecture, NotInCourse{}},
    {"test10", 1, "Тестирование №10", false, kTest, Test{10}},
    {menu::kPractice, 0, "Практические занятия", false, nullptr, Submenu{}},
    {menu::kPracticeTopics[0], 1, "Тема 1. Сущность исследовательской деятельности", true, kPrak, Document{}},
    {menu::kPracticeTopics[1], 1, "Тема 2. Методы эмпирического исследования", true, kPrak, Document{}},
    {menu::kPracticeTopics[2], 1, "Тема 3. Виды информационных ресурсов", true, kPrak, Document{}},
    {menu::kPracticeTopics[3], 1, "Тема 4. Методика исследования", true, kPrak, Document{}},
    {menu::kPracticeTopics[4], 1, "Тема 5. Тема исследования и ее актуальность", true, kPrak, Document{}},
    {menu::kPracticeTopics[5], 1, "Тема 6. Цель как представление о результате исследования", true, kPrak, Document{}},
    {menu::kPracticeTopics[6], 1, "Тема 7. Информационное обеспечение исследования", true, kPrak, Document{}},
    {menu::kPracticeTopics[7], 1, "Тема 8. Организация работы с научной литературой", true, kPrak, Document{}},
    {menu::kPracticeTopics[8], 1, "Тема 9. Правила библиографического описания источника и литературы", true, kPrak,
     Document{}},
    {menu::kPracticeTopics[9], 1, "Тема 10. Планирование и основные этапы организации исследовательской работы", true,
     kPrak, Document{}},
    {menu::kPracticeTopics[10], 1, "Тема 11. Требования к оформлению исследовательских работ", true, kPrak, Document{}},
    {menu::kPracticeTopics[11], 1, "Тема 12. Требование к оформлению структурных частей исследовательских работ", true,
     kPrak, Document{}},
    {menu::kPracticeTopics[12], 1, "Тема 13. Анализ статистических данных", true, kPrak, Document{}},
    {menu::kPracticeTopics[13], 1, "Тема 14 . Доклад, научное сообщение", true, kPrak, Document{}},
    {menu::kPracticeTopics[14], 1, "Тема 15 . Статья, тезисы научного доклада (сообщения)", true, kPrak, Document{}},
    {menu::kCheckpoint, 0, "Рубежный контроль", false, nullptr, Submenu{}},
    {"N16", 1, "Рубежный контроль 1", true, kControl, Document{}},
    {"N8", 0, "Методические материалы", true, nullptr, Submenu{}},
    {"N13", 1, "Силлабус", true, kMethod, Document{}},
    {"N14", 1, "Методические указания к изучению дисциплины", true, kMethod, Document{}},
    {"N9", 1, "Задания СРО", true, kMethod, Document{}},
    {"N10", 1, "Вопросы к экзамену", true, kMethod, Document{}},
    {"N17", 1, "Назад", true, kBack, Command::LeaveMethodology},
    {"N29", 0, "Презентации", true, nullptr, Submenu{}},
    {"N110", 1, "Методы научного исследования, их использование", true, kSlides, Presentation{}},
    {"NN210", 1, "Основы научных исследований", true, kSlides, Presentation{}},
    {"NN212", 1, "Методология научного исследования", true, kSlides, Presentation{}},
    {"N18", 0, "Книги", true, nullptr, Submenu{}},
    {"N25", 1, "Основы научных исследований: учебное пособие", true, kBook, Document{}},
    {"N28", 1, "Методология научного исследования: краткий конспект (PDF)", true, kPdf, Document{}},
    {menu::kAdministration, 0, "Администрирование", false, nullptr, Submenu{}},
    {menu::kProgress, 1, "Информация об успеваемости", false, kProgress, Command::ShowProgress},
    {menu::kGradeSheet, 1, "Ведомость", false, kProgress, Command::ShowGradeSheet},
    {menu::kTestAnalysis, 1, "Анализ теста", false, kProgress, Command::ShowTestAnalysis},
    {menu::kClassNow, 1, "Класс сейчас", false, kProgress, Command::ShowClassNow},
    {menu::kReports, 1, "Отчет", false, kReport, Submenu{}},
    {"N30", 2, "Отчет по проведению тестов", true, kReport, Command::ShowTestLog},
    {menu::kSettings, 1, "Настройки администратора", false, kSettings, Command::ShowSettings},
    {menu::kEditTests, 1, "Редактировать тесты", false, kEdit, Command::EditTests},
    {menu::kBackToSignIn, 0, "На форму авторизации", true, nullptr, Command::BackToSignIn},
    {menu::kSwitchUser, 0, "Сменить пользователя", false, nullptr,
     Command::SwitchUser}, // takes its place once somebody signs in
    {"N21", 0, "Помощь", true, nullptr, Submenu{}},
    {"N26", 1, "О программе", true, kAbout, Command::ShowAbout},
    {"N27", 1, "Помощь", true, kHelp, Document{}},
    {"N15", 1, "Об авторе", true, kAuthor, Command::ShowAuthor},
    {"Ne", 0, "Выход", true, nullptr, Command::Exit},
};

// Tells which alternative of the action's variant a row holds; it is constexpr so that
// tableIsSound can use it inside the static_assert.
template <typename Kind>
constexpr bool is(const MenuEntry &e)
{
    return std::holds_alternative<Kind>(e.action.what());
}

// "test" followed by the number, as the user registry names the test's grade.
constexpr bool namedAfterTest(const char *name, int number)
{
    // Matches the prefix one character at a time. A name shorter than four characters stops at its
    // terminating zero, which differs from every prefix letter, so nothing past the end is read.
    for (const char c : {'t', 'e', 's', 't'}) {
        if (*name++ != c)
            return false;
    }
    int value = 0;
    const char *digits = name;
    // A bare "test" with no digits names no test.
    if (!*digits)
        return false;
    for (; *digits; ++digits) {
        if (*digits < '0' || *digits > '9')
            return false;
        // Builds the number digit by digit: "test12" gives 1, then 12. A leading zero is accepted,
        // so "test01" also matches test 1.
        value = value * 10 + (*digits - '0');
    }
    return value == number;
}

// Finds whether some row of the given kind carries the content item's name, compared by
// content::sameName; this serves the content table's side of the two-way check.
template <typename Kind>
constexpr bool hasRow(const char *name)
{
    for (const MenuEntry &e : kMenu) {
        if (is<Kind>(e) && content::sameName(e.name, name))
            return true;
    }
    return false;
}

// Every header opens a submenu and only headers do; every content row has its
// entry in the content table and every entry its row; every test row is named
// after its test; a lecture place the course does not fill is never shown.
constexpr bool tableIsSound()
{
    constexpr std::size_t rows = std::size(kMenu);
    // The first row must be top level, or the walk below could accept a table that starts inside a
    // submenu.
    if (kMenu[0].level != 0)
        return false;
    for (std::size_t i = 0; i < rows; ++i) {
        const MenuEntry &e = kMenu[i];
        // The row after the last counts as level 0, so a header in the last row, having no items,
        // fails.
        const int nextLevel = i + 1 < rows ? kMenu[i + 1].level : 0;
        // A row may be followed by a row at most one level deeper, and the next row is deeper
        // exactly when this row is a Submenu. The level-1 kReports row, followed by level 2,
        // passes only because it is a Submenu; a level-0 row followed by level 2 fails.
        if (nextLevel > e.level + 1 || (nextLevel > e.level) != is<Submenu>(e))
            return false;
        if (is<Document>(e) && !content::findDocument(e.name))
            return false;
        if (is<Presentation>(e) && !content::findPresentation(e.name))
            return false;
        // get_if gives a pointer only for Test rows. For example, a row named "test3" with Test{3}
        // passes, while "test3" with Test{4} fails.
        if (const Test *t = std::get_if<Test>(&e.action.what()); t && !namedAfterTest(e.name, t->number))
            return false;
        if (is<NotInCourse>(e) && e.visibleAtCreation)
            return false;
    }
    // The reverse direction: a content table entry with no row of the matching kind fails, so the
    // content table holds no item without a menu row.
    for (const content::DocumentItem &d : content::kDocuments) {
        if (!hasRow<Document>(d.item))
            return false;
    }
    for (const content::PresentationItem &p : content::kPresentations) {
        if (!hasRow<Presentation>(p.item))
            return false;
    }
    return true;
}

// Any row that breaks these rules stops the build, so an unsound table never reaches run time.
static_assert(tableIsSound(), "the menu table disagrees with its tree or with the content table");

} // namespace

// The span views the static array, which lives for the whole program, so callers may keep it.
std::span<const MenuEntry> menuTable() { return kMenu; }

// Collects test numbers in table order from the test rows shown at creation. With this table that
// gives 1, 2, 3, 4, 5, since tests 6 to 10 are created hidden.
QList<int> offeredTests()
{
    QList<int> tests;
    for (const MenuEntry &e : kMenu) {
        const Test *test = std::get_if<Test>(&e.action.what());
        if (test && e.visibleAtCreation)
            tests.append(test->number);
    }
    return tests;
}

} // namespace larendo::shell
