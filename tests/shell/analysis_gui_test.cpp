// The teacher's analysis window and the student's review window, driven as a
// user drives them: sorting, export in the order shown, the keyboard.
#include "shell/reviewdialog.h"
#include "shell/testanalysisdialog.h"

#include "desktop/dialogs.h"
#include "support/tempdir.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>

using larendo::shell::ReviewDialog;
using larendo::shell::TestAnalysisDialog;

using namespace larendo;

namespace {

// Builds one test with two questions: question 1 has 3 of 4 right under key A, question 2 has 1 of
// 4 right under key C, so their shares are 75,0 and 25,0.
quiz::AnswersAnalysis twoQuestions()
{
    quiz::AnswersAnalysis a;
    // 4 runs and 14 give the mean 3,50 (14 / 4) that the table and the export show.
    quiz::TestStats t{"test1", 4, 14, {}, {}, true};
    t.questions = {{1, 1, 4, 3, {0, 3, 1, 0, 0, 0}}, {2, 3, 4, 1, {1, 1, 1, 1, 0, 0}}};
    a.tests = {t};
    return a;
}

} // namespace

// Gives each test its own temporary folder, where path() points and readFile() reads, so the
// export's file never lands among real files.
class AnalysisWindow : public InTempDir {};

// Runs of a test replaced since are left out, and the teacher can choose to
// see them: what was chosen, with dashes where the lost key would be.
TEST_F(AnalysisWindow, RunsOfAnEarlierVersionAreShownWhenChosen)
{
    QList<std::optional<QByteArray>> asked;
    TestAnalysisDialog dialog;
    // The callback records each version it is asked for. It returns a leftOut entry for the
    // current analysis, and one with keyKnown false once a version is named.
    dialog.showFrom([&](const std::optional<QByteArray> &version) {
        asked << version;
        quiz::AnswersAnalysis a = twoQuestions();
        if (version) {
            // Without a key, the mean and share-correct cells become dashes, while the per-answer
            // counts stay.
            a.tests[0].keyKnown = false;
            a.tests[0].leftOut = {{"1111bbbb", {4, {}}}};
        } else {
            a.tests[0].leftOut = {{"0000aaaa", {2, QDateTime(QDate(2026, 1, 12), QTime(9, 0))}}};
        }
        return a;
    });
    QComboBox *chooser = dialog.versionChooser();
    ASSERT_FALSE(chooser->isHidden());
    ASSERT_EQ(chooser->count(), 2);
    // Item 1 is built from the leftOut entry's date and its 2 runs; item 0 is the current version.
    EXPECT_EQ(chooser->itemText(1), QStringLiteral("Тест №1: версия от 12.01.2026, прохождений 2"));
    // Opening asks once, with no version.
    EXPECT_EQ(asked, (QList<std::optional<QByteArray>>{std::nullopt}));
    EXPECT_EQ(dialog.table()->model()->index(0, 2).data().toString(), QStringLiteral("3,50"));
    // Choosing the item asks again with that entry's key, and the table is rebuilt from the
    // answer.
    chooser->setCurrentIndex(1);
    EXPECT_EQ(asked.last(), std::optional<QByteArray>("0000aaaa"));
    EXPECT_EQ(dialog.table()->model()->index(0, 2).data().toString(), QStringLiteral("—")) << "no mean without a key";
    EXPECT_EQ(dialog.table()->model()->index(0, 6).data().toString(), QStringLiteral("—"));
    EXPECT_EQ(dialog.table()->model()->index(0, 7).data().toString(), QStringLiteral("3")); // A chosen three times
}

TEST_F(AnalysisWindow, SortedByTheShareCorrectTheExportFollowsTheTable)
{
    TestAnalysisDialog dialog;
    dialog.showAnalysis(twoQuestions());
    QTableView *table = dialog.table();
    ASSERT_EQ(table->model()->rowCount(), 2);
    // Ascending by share correct, question 2 (25,0) comes before question 1 (75,0).
    table->sortByColumn(5, Qt::AscendingOrder); // «Верно, %»: the question most got wrong first
    EXPECT_EQ(table->model()->index(0, 3).data().toString(), QStringLiteral("2"));
    QString written;
    // Replaces the save dialog and the message box for this test. The scope guard clears both even
    // when an ASSERT leaves the test early.
    desktop::setFileRequestHandler([&](QWidget *, const desktop::FileRequest &request) -> std::optional<QString> {
        EXPECT_EQ(request.kind, desktop::FileDialogKind::Save);
        written = path(QStringLiteral("analysis.csv"));
        return written;
    });
    std::vector<desktop::Message> shown;
    desktop::setMessageHandler([&](QWidget *, const desktop::Message &m) {
        shown.push_back(m);
        return desktop::MessageAnswer::Ok;
    });
    const auto restore = qScopeGuard([] {
        desktop::setFileRequestHandler({});
        desktop::setMessageHandler({});
    });
    QTest::mouseClick(dialog.exportButton(), Qt::LeftButton);
    const QList<QByteArray> lines = readFile(QStringLiteral("analysis.csv")).split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Тест №1;4;3,50;2;4;25,0;C;").toUtf8())) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Тест №1;4;3,50;1;4;75,0;A;").toUtf8())) << lines[2].toStdString();
    // The export reports success once, as information.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, desktop::MessageKind::Information);
    // Named for a screen reader.
    EXPECT_FALSE(table->accessibleName().isEmpty());
}

TEST_F(AnalysisWindow, WithoutRunsThereIsNothingToExport)
{
    TestAnalysisDialog dialog;
    // An empty analysis has no rows, so export stays disabled.
    dialog.showAnalysis({});
    EXPECT_FALSE(dialog.exportButton()->isEnabled());
}

TEST_F(AnalysisWindow, TheReviewIsReadEntryByEntryAndClosesByEnter)
{
    // The second entry has no correct answer. Its empty part is dropped rather than left as a
    // blank line.
    const QList<quiz::ReviewItem> items{
        {QStringLiteral("Вопрос 2"), QStringLiteral("Что?"), QStringLiteral("Ваш ответ: это"),
         QStringLiteral("Правильный ответ: то")},
        {QStringLiteral("Вопрос 5"), QStringLiteral("Где?"), QStringLiteral("Ответ не дан."), QString()},
    };
    ReviewDialog dialog(QStringLiteral("Ошибки: 2"), items);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QListWidget *list = dialog.list();
    EXPECT_EQ(list->count(), 2);
    // The accessible text joins the parts with spaces after the title's period. The visible text
    // joins them with line breaks.
    EXPECT_EQ(list->item(0)->data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("Вопрос 2. Что? Ваш ответ: это Правильный ответ: то"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Вопрос 5.\nГде?\nОтвет не дан."));
    // Keys reach the list only in the active window. QTRY polls until the focus arrives.
    dialog.activateWindow();
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 1);
    // Enter on the list accepts the dialog and hides it.
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}
