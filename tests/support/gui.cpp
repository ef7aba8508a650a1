#include "support/gui.h"

#include <QAbstractButton>
#include <QDir>
#include <QFrame>
#include <QMenuBar>
#include <QTest>

std::ostream &larendo::shell::operator<<(std::ostream &out, View view)
{
    switch (view) {
    case View::Content:
        return out << "Content";
    case View::Progress:
        return out << "Progress";
    case View::Test:
        return out << "Test";
    case View::SignIn:
        return out << "SignIn";
    case View::TestLog:
        return out << "TestLog";
    case View::Settings:
        return out << "Settings";
    }
    return out << int(view);
}

void GuiTest::SetUp()
{
    InTempDir::SetUp();
    writeCourse();
    larendo::desktop::setMessageHandler([this](QWidget *, const larendo::desktop::Message &m) {
        messages.push_back(m);
        if (answers.empty())
            return larendo::desktop::MessageAnswer::Ok;
        const larendo::desktop::MessageAnswer a = answers.front();
        answers.pop_front();
        return a;
    });
    larendo::desktop::setFileDialogHandler([this](QWidget *) -> std::optional<QString> {
        if (dialogAnswers.empty())
            return std::nullopt;
        // Copied out as a plain string: copying the optional itself trips a false warning of GCC 12.
        const bool chosen = dialogAnswers.front().has_value();
        const QString path = dialogAnswers.front().value_or(QString());
        dialogAnswers.pop_front();
        return chosen ? std::optional<QString>(path) : std::nullopt;
    });
    larendo::desktop::setProgramStarter([this](const QByteArray &line) { startedPrograms.push_back(line); });
}

void GuiTest::TearDown()
{
    authorWindow.reset();
    about.reset();
    authoring.reset();
    mainWindow.reset();
    larendo::desktop::setMessageHandler({});
    larendo::desktop::setFileDialogHandler({});
    larendo::desktop::setProgramStarter({});
    InTempDir::TearDown();
}

void GuiTest::writeCourse()
{
    writeFile(QStringLiteral("data/info/tumb.db"), "admin|secret|log.txt\r\n");
    writeFile(QStringLiteral("data/help/sod.htm"), "<html><body>start</body></html>");
}

void GuiTest::start()
{
    authorWindow.reset(); // the secondary windows belong to the main window they were made for
    about.reset();
    authoring.reset();
    mainWindow.reset();
    larendo::shell::ProgramWindows windows = larendo::shell::createWindows(QDir::currentPath());
    mainWindow = std::move(windows.mainWindow);
    authoring = std::move(windows.authoring);
    about = std::move(windows.about);
    authorWindow = std::move(windows.authorWindow);
    mainWindow->show();
}

QAction *GuiTest::item(const char *name) const { return mainWindow->menuItem(name); }

void GuiTest::trigger(const char *name) const
{
    QAction *action = item(name);
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
}

void GuiTest::click(QAbstractButton *button) const
{
    ASSERT_NE(button, nullptr);
    button->click();
}

namespace {

QFrame *viewFrame(const MainWindow::Ui &ui, View view)
{
    switch (view) {
    case View::Content:
        return ui.contentView;
    case View::Progress:
        return ui.progressView;
    case View::Test:
        return ui.testView;
    case View::SignIn:
        return ui.signInView;
    case View::TestLog:
        return ui.testLogView;
    case View::Settings:
        return ui.settingsView;
    }
    return nullptr;
}

} // namespace

QFrame *GuiTest::view(View v) const { return viewFrame(ui(), v); }

bool GuiTest::shown(View v) const { return !view(v)->isHidden(); }

View GuiTest::frontView() const
{
    // Back to front: the last visible one is in front.
    View front = View::Progress;
    for (const View v : {View::Progress, View::Test, View::Content, View::TestLog, View::Settings, View::SignIn}) {
        if (shown(v))
            front = v;
    }
    return front;
}

QStringList GuiTest::visibleMenu() const
{
    QStringList captions;
    for (QAction *a : mainWindow->menuBar()->actions()) {
        if (a->isVisible())
            captions.append(a->text().remove(u'&')); // the captions as written, without their shortcut marks
    }
    return captions;
}
