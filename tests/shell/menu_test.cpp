// Every item of the main menu does what its row of the menu table says:
// opens its document, starts its presentation or its test, or runs its handler.
#include "support/gui.h"

#include "content/documentviewer.h"

#include "access/userregistry.h"
#include "content/contenttable.h"
#include "platform/paths.h"
#include "quiz/testfile.h"
#include "shell/menutable.h"

#include <QDialog>
#include <QFrame>
#include <QTimer>
#include <QUrl>

#include <map>
#include <string>

#include <optional>

namespace {

// What each handler's item does, as the user sees it: the view in front
// afterwards, the window it opens (its class; modal ones are closed again),
// or the question it asks (answered Cancel).
struct HandlerEffect {
    std::optional<View> frontView; // not checked when empty
    const char *window;            // class of the window it opens
    const char *question;          // a part of the question's text, UTF-8
};

} // namespace

class Menu : public GuiTest {
protected:
    // The window made modal by the item, closed at once; its class.
    QString closeModalAfter(const char *name)
    {
        QString opened;
        QTimer::singleShot(0, mainWindow.get(), [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                opened = QString::fromLatin1(modal->metaObject()->className());
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
        trigger(name);
        return opened;
    }
};

TEST_F(Menu, EveryItemDoesWhatItsRowSays)
{
    start();
    const std::map<std::string, HandlerEffect> handlers = {
        {"Ni", {View::Progress, nullptr, nullptr}},
        {"N30", {View::TestLog, nullptr, nullptr}},
        {"Ntun", {View::Settings, nullptr, nullptr}},
        {"N17", {View::Content, nullptr, nullptr}}, // from the settings view, back to the browser
        {"NaFormuAvtorizazii", {View::SignIn, nullptr, nullptr}},
        {"nred", {std::nullopt, "larendo::shell::TestAuthoringDialog", nullptr}},
        {"Nved", {std::nullopt, "larendo::shell::GradeSheetDialog", nullptr}},
        {"Nanaliz", {std::nullopt, "larendo::shell::TestAnalysisDialog", nullptr}},
        {"NclassNow", {std::nullopt, nullptr, nullptr}}, // a course folder has no live class to show
        {"N26", {std::nullopt, "larendo::shell::AboutDialog", nullptr}},
        {"N15", {std::nullopt, "larendo::shell::AuthorWindow", nullptr}},
        {"Ne", {std::nullopt, nullptr, "выйти из программы"}},
        {"NSmena", {std::nullopt, nullptr, "Завершить работу пользователя"}},
    };
    int handled = 0;
    for (const larendo::shell::MenuEntry &e : larendo::shell::menuTable()) {
        SCOPED_TRACE(e.name);
        const std::string name = e.name;
        ASSERT_NE(item(e.name), nullptr);
        messages.clear();
        startedPrograms.clear();
        const larendo::shell::MenuAction::Kind &what = e.action.what();
        if (std::holds_alternative<larendo::shell::Document>(what)) {
            QList<QUrl> outside;
            larendo::content::setOutsideOpener([&](const QUrl &url) {
                outside.append(url);
                return true;
            });
            trigger(e.name);
            larendo::content::setOutsideOpener({});
            const larendo::content::DocumentItem *doc = larendo::content::findDocument(e.name);
            const QUrl url = QUrl::fromLocalFile(larendo::content::documentPath(course(), doc->target));
            // In the view, or a book the view does not show (no PDF view in the build, or no PDF it can read:
            // this course has none) by the system's program.
            if (documents()->page() != url) {
                EXPECT_TRUE(url.path().endsWith(QStringLiteral(".pdf"))) << url.toString().toStdString();
                EXPECT_EQ(outside, QList<QUrl>{url});
            }
            EXPECT_TRUE(shown(View::Content));
        } else if (std::holds_alternative<larendo::shell::Presentation>(what)) {
            trigger(e.name);
            ASSERT_EQ(startedPrograms.size(), 1u);
            EXPECT_EQ(startedPrograms[0],
                      larendo::content::commandLineBytes(*larendo::content::findPresentation(e.name)));
        } else if (const auto *test = std::get_if<larendo::shell::Test>(&what)) {
            trigger(e.name); // the course has no test files: the test names its missing file
            ASSERT_EQ(messages.size(), 1u);
            const QByteArray file = larendo::quiz::testFileOf(larendo::access::testKey(test->number));
            EXPECT_TRUE(messages[0].text.contains(QDir::toNativeSeparators(course().path(file))))
                << messages[0].text.toStdString();
        } else if (std::holds_alternative<larendo::shell::Command>(what)) {
            ASSERT_TRUE(handlers.count(name)) << "no expected effect written for this handler";
            const HandlerEffect &effect = handlers.at(name);
            if (name == "N17")
                trigger("Ntun");
            if (effect.question)
                answers.push_back(larendo::desktop::MessageAnswer::Cancel);
            const QString opened = closeModalAfter(e.name);
            if (effect.frontView) {
                EXPECT_EQ(frontView(), *effect.frontView);
            }
            if (effect.window) {
                const bool shownModeless =
                    qstrcmp(effect.window, "larendo::shell::AuthorWindow") == 0 && authorWindow->isVisible();
                EXPECT_TRUE(opened == QLatin1String(effect.window) || shownModeless) << opened.toStdString();
                if (shownModeless)
                    authorWindow->hide();
            }
            if (effect.question) {
                ASSERT_EQ(messages.size(), 1u);
                EXPECT_TRUE(messages[0].text.contains(QString::fromUtf8(effect.question)))
                    << messages[0].text.toStdString();
            }
            EXPECT_TRUE(mainWindow->isVisible()); // nothing ended the program
            ++handled;
        }
    }
    EXPECT_EQ(handled, static_cast<int>(handlers.size())); // every expected effect belongs to a row
}
