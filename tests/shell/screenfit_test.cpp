// The main window and its dialogs on a screen of the size and scale the
// environment names: they lie within the screen's available area, and a view
// whose fixed layout is larger than the window scrolls, following the focus.
#include "support/gui.h"

#include "access/userregistry.h"
#include "platform/codec.h"
#include "platform/textfile.h"
#include "quiz/startedruns.h"
#include "quiz/testfile.h"
#include "shell/gradesheetdialog.h"
#include "shell/titlescreen.h"

#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

using larendo::shell::TitleScreen;

class ScreenFit : public GuiTest {
protected:
    QRect area() const { return mainWindow->screen()->availableGeometry(); }
    void expectWithin(QWidget *window, const char *name) const
    {
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(area().contains(frame))
            << name << ": " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height() << " on "
            << area().width() << "x" << area().height();
    }
    // Test 1 of two questions with five answers each, and the student "s" (password "pw").
    void courseWithATestAndAStudent()
    {
        QDir().mkpath(path(QStringLiteral("data/tests")));
        QList<QByteArray> lines;
        for (int k = 1; k <= 2; ++k)
            lines << "Q"
                  << "A) a*"
                  << "B) b"
                  << "C) c"
                  << "D) d"
                  << "E) e"
                  << "********";
        ASSERT_TRUE(larendo::quiz::buildTestFile(lines, course().path(larendo::quiz::testFileOf("test1"))).ok);
        larendo::access::registerUser(course(), "s", "pw");
    }
    QScrollArea *scroller() const { return mainWindow->findChild<QScrollArea *>(QStringLiteral("ClientScroller")); }
    // The views' fixed layout fits the screen as designed.
    bool designFits() const { return area().height() >= 780 + 40 && area().width() >= 940 + 12; }
};

TEST_F(ScreenFit, WindowsLieWithinTheScreen)
{
    start();
    expectWithin(mainWindow.get(), "main window");
    if (designFits()) { // nothing changes where the window fits as it was drawn
        EXPECT_EQ(mainWindow->centralWidget()->size(), QSize(924, 722));
        EXPECT_EQ(scroller()->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(scroller()->horizontalScrollBar()->maximum(), 0);
    }
    if (area().width() >= 924 + 40) { // a window too low for its views scrolls them up and down only
        EXPECT_EQ(scroller()->horizontalScrollBar()->maximum(), 0);
    }
    QTimer::singleShot(0, about.get(), [&] {
        expectWithin(about.get(), "about");
        about->close();
    });
    trigger("N26");
    trigger("N15");
    expectWithin(authorWindow.get(), "author");
    authorWindow->showMinimized();
    trigger("N15"); // brought back, not left minimised
    EXPECT_FALSE(authorWindow->isMinimized());
    TitleScreen title(mainWindow.get());
    title.show();
    expectWithin(&title, "title screen");
    title.close();
}

TEST_F(ScreenFit, AViewLargerThanTheWindowScrollsAfterTheFocus)
{
    courseWithATestAndAStudent();
    start();
    mainWindow->activateWindow(); // the arrow keys move the focus within the active window
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow.get()));
    QWidget *viewport = scroller()->viewport();
    // As far as the sign-in view's drawn controls need.
    EXPECT_EQ(scroller()->verticalScrollBar()->maximum(),
              std::max(0, scroller()->widget()->minimumHeight() - viewport->height()));

    ui().userNameEdit->setText(QStringLiteral("s"));
    ui().passwordEdit->setText(QStringLiteral("pw"));
    click(ui().signInButton);
    // Every top-level item of a signed-in user is in sight on the menu bar.
    for (QAction *top : mainWindow->menuBar()->actions()) {
        if (!top->isVisible())
            continue;
        const QRect place = mainWindow->menuBar()->actionGeometry(top);
        EXPECT_TRUE(!place.isEmpty() && mainWindow->menuBar()->rect().contains(place)) << top->text().toStdString();
    }
    // The browser fits any window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return scroller()->verticalScrollBar()->maximum() == 0; }, 2000));
    trigger("test1");
    for (int i = 1; i <= 4; ++i)
        QTest::keyClick(mainWindow->focusWidget(), Qt::Key_Down);
    QWidget *last = ui().answerButtons[5];
    ASSERT_EQ(mainWindow->focusWidget(), last);
    // Its beginning (the mark and the caption's start) is in sight, all of it where the window allows.
    const QRect inViewport(last->mapTo(viewport, QPoint(0, 0)), last->size());
    EXPECT_TRUE(viewport->rect().contains(inViewport.topLeft())) << inViewport.x() << "," << inViewport.y();
    if (viewport->width() >= last->width()) {
        EXPECT_TRUE(viewport->rect().contains(inViewport));
    }
}

// A class computer's screen: 1366x768 less its taskbar, or 1280x1024. Every
// view is whole without scrolling, and a question shows with its five answers.
TEST_F(ScreenFit, EveryViewIsWholeOnAClassScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    if (screen.width() < 1280 || screen.height() < 700)
        GTEST_SKIP() << "not a class computer's screen";
    courseWithATestAndAStudent();
    start();
    mainWindow->showMaximized();
    QCoreApplication::processEvents();
    expectWithin(mainWindow.get(), "main window");
    const auto whole = [&](const char *view) {
        EXPECT_EQ(scroller()->verticalScrollBar()->maximum(), 0) << view;
        EXPECT_EQ(scroller()->horizontalScrollBar()->maximum(), 0) << view;
    };
    whole("sign-in");
    ui().userNameEdit->setText(QStringLiteral("s"));
    ui().passwordEdit->setText(QStringLiteral("pw"));
    click(ui().signInButton);
    trigger("Ni");
    QCoreApplication::processEvents();
    whole("progress");
    trigger("test1");
    QCoreApplication::processEvents();
    whole("test");
    QWidget *viewport = scroller()->viewport();
    for (int i = 1; i <= 5; ++i) {
        QWidget *answer = ui().answerButtons[i];
        const QRect place(answer->mapTo(viewport, QPoint(0, 0)), answer->size());
        EXPECT_TRUE(viewport->rect().contains(place))
            << i << ": " << place.y() << "+" << place.height() << " in " << viewport->height();
    }
    // The test view uses the room of a maximised window.
    EXPECT_GT(ui().answerPanel->width(), viewport->width() * 9 / 10);
}

// The administrator's views are whole on a class screen too, in the window
// as it opens: its width is the views' own.
TEST_F(ScreenFit, TheAdministratorsViewsAreWholeOnAClassScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    if (screen.width() < 1280 || screen.height() < 700)
        GTEST_SKIP() << "not a class computer's screen";
    start();
    mainWindow->show();
    QCoreApplication::processEvents();
    ui().userNameEdit->setText(QStringLiteral("admin"));
    ui().passwordEdit->setText(QStringLiteral("secret"));
    click(ui().signInButton);
    for (const char *item : {"Ntun", "N30"}) {
        trigger(item);
        QCoreApplication::processEvents();
        EXPECT_EQ(scroller()->horizontalScrollBar()->maximum(), 0) << item;
        EXPECT_EQ(scroller()->verticalScrollBar()->maximum(), 0) << item;
        trigger("N17"); // «Назад»
    }
}

// The test view takes the window's width when it comes in front; a long answer
// of a later question (one of the bundled course's) wraps within it instead of
// widening the view out of sight.
TEST_F(ScreenFit, ALongAnswerWrapsWithinTheWindow)
{
    QDir().mkpath(path(QStringLiteral("data/tests")));
    const QString longAnswer = QStringLiteral(
        "B) всю область действительности, в которой возникает проблемная ситуация, избранная для изучения");
    const QList<QByteArray> lines = {
        "Q1", "A) a*", "B) b", "********", "Q2", "A) a*", larendo::platform::toAnsi(longAnswer)};
    ASSERT_TRUE(larendo::quiz::buildTestFile(lines, course().path(larendo::quiz::testFileOf("test1"))).ok);
    larendo::access::registerUser(course(), "s", "pw");
    start();
    ui().userNameEdit->setText(QStringLiteral("s"));
    ui().passwordEdit->setText(QStringLiteral("pw"));
    click(ui().signInButton);
    trigger("test1");
    QCoreApplication::processEvents();
    const int widthAtStart = scroller()->widget()->width();
    QTest::keyClick(mainWindow->focusWidget(), Qt::Key_1);
    ASSERT_EQ(ui().answerButtons[2]->text(), longAnswer);
    for (int pass = 0; pass < 3; ++pass) // a layout's change travels up one widget per pass
        QCoreApplication::processEvents();
    EXPECT_EQ(scroller()->widget()->width(), widthAtStart);
    EXPECT_EQ(scroller()->horizontalScrollBar()->maximum(), 0);
}

// The grade sheet on a class screen: thirty students in sight (from 1366x728
// up), the notes and the long names whole, wrapped in their rows, the names
// level with their grades.
TEST_F(ScreenFit, TheGradeSheetShowsAClassOfThirtyWithTheNotes)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    if (screen.width() < 1280 || screen.height() < 700)
        GTEST_SKIP() << "not a class computer's screen";
    const QString longName = QStringLiteral("Константинопольская-Преображенская Александра Вениаминовна");
    for (int i = 1; i <= 35; ++i)
        larendo::access::registerUser(
            course(), larendo::platform::toAnsi(i == 7 ? longName : QStringLiteral("Студент %1").arg(i)), "pw");
    QByteArray runs; // the longest note: two runs cut short
    for (const char *test : {"test1", "test2"}) {
        larendo::quiz::StartedRun cut;
        cut.token = test;
        cut.user = larendo::platform::toAnsi(QStringLiteral("Студент 3"));
        cut.testName = test;
        cut.begun = QDateTime(QDate(2026, 3, 9), QTime(10, 0));
        cut.asked = {1};
        runs += larendo::quiz::begunLine(cut) + "\r\n" + larendo::quiz::endedLine(test, true) + "\r\n";
    }
    writeFile(QStringLiteral("log.txt.runs"), runs);
    start();
    ui().userNameEdit->setText(QStringLiteral("admin"));
    ui().passwordEdit->setText(QStringLiteral("secret"));
    click(ui().signInButton);
    bool ran = false;
    QTimer::singleShot(0, mainWindow.get(), [&] {
        auto *sheet = mainWindow->findChild<larendo::shell::GradeSheetDialog *>(QStringLiteral("GradeSheet"));
        ASSERT_TRUE(sheet);
        ran = true;
        expectWithin(sheet, "grade sheet");
        QTableView *table = sheet->ui().table;
        const QAbstractItemModel *m = table->model();
        // As tall as the wrapped text needs, by the table's own measure.
        const auto wrappedWhole = [&](int row) {
            EXPECT_GE(table->rowHeight(row), static_cast<QAbstractItemView *>(table)->sizeHintForRow(row)) << row;
            EXPECT_GT(table->rowHeight(row), table->rowHeight(0)) << row;
        };
        ASSERT_FALSE(m->index(2, m->columnCount() - 1).data().toString().isEmpty());
        wrappedWhole(2); // the note
        wrappedWhole(6); // the name
        EXPECT_EQ(m->index(6, 0).data(Qt::ToolTipRole).toString(), longName);
        int whole = 0;
        for (int r = 0; r < m->rowCount(); ++r)
            whole += table->visualRect(m->index(r, 0)).bottom() < table->viewport()->height();
        if (screen.width() >= 1366 && screen.height() >= 728) { // 1366x768 less a taskbar, or more
            EXPECT_GE(whole, 30);
        }
        EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0) << "every column in sight";
        const auto *names = sheet->findChild<QTableView *>(QStringLiteral("NameColumn"));
        ASSERT_TRUE(names);
        EXPECT_EQ(names->rowViewportPosition(29), table->rowViewportPosition(29)) << "names level with their grades";
        sheet->ui().closeButton->click();
    });
    trigger("Nved");
    EXPECT_TRUE(ran);
}
