// Program entry: answers --help and --version, or enters the course folder,
// creates every window once, hidden, in a fixed order (programwindows.h), shows the
// title screen modally, writes grades kept from earlier runs, then runs until
// the main window is closed.
#include "desktop/application.h"
#include "desktop/controls.h"
#include "desktop/dialogs.h"
#include "desktop/look.h"
#include "desktop/placement.h"
#include "platform/commandline.h"
#include "platform/coursefolder.h"
#include "platform/error.h"
#include "programwindows.h"
#ifdef LARENDO_WITH_SERVER
#include "server/servercommands.h"
#include "server/serverstore.h"
#endif
#include "titlescreen.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

using namespace larendo;

namespace {

// The class server's store when one is named; none, said to the user, when it cannot be reached.
std::unique_ptr<session::Store> classServerStore(const platform::ServerChoice &server)
{
    if (server.conninfo.isEmpty())
        return nullptr;
    QString problem;
#ifdef LARENDO_WITH_SERVER
    try {
        return std::make_unique<server::ServerStore>(server.conninfo);
    } catch (const platform::PlatformError &e) {
        problem = e.message() + QStringLiteral(
                                    "\n\nПроверьте сеть и параметры подключения к серверу класса (server= в файле "
                                    "настроек или --server при запуске) или обратитесь к администратору.");
    }
#else
    problem = QStringLiteral("Эта сборка программы не работает с сервером класса.");
#endif
    std::fprintf(stderr, "larendo: %s\n", qPrintable(problem));
    desktop::reportError(problem);
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    // Before the application object: it needs a display, and these need none.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (const std::optional<QString> text = platform::informationRequested(arguments)) {
        std::fputs(text->toUtf8().constData(), stdout);
        return 0;
    }
#ifdef LARENDO_WITH_SERVER
    if (const std::optional<int> code = server::runServerCommand(arguments))
        return *code;
#endif

    desktop::prepareApplication();
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(resources); // the pictures live in a static library
    app.setApplicationName(QStringLiteral("larendo"));
    app.setWindowIcon(QIcon(QStringLiteral(":/images/app.png")));
    app.setQuitOnLastWindowClosed(false); // the main window's close ends the program
    desktop::installFontSubstitutes();
    desktop::installRussianTexts();

    const platform::CourseFolderPlaces places = platform::installedPlaces();
    const platform::ServerChoice server = platform::chooseServer(app.arguments().mid(1), places);
    if (!server.error.isEmpty()) {
        std::fprintf(stderr, "larendo: %s\n", qPrintable(server.error));
        desktop::reportError(server.error);
        return 1;
    }
    // The course folder is chosen once and handed to everything that reads or writes it.
    const platform::CourseFolderChoice course = platform::openCourseFolder(server.arguments, places);
    if (!course.error.isEmpty()) {
        std::fprintf(stderr, "larendo: %s\n", qPrintable(course.error));
        desktop::reportError(course.error);
        return 1;
    }

    std::unique_ptr<session::Store> store = classServerStore(server);
    if (!server.conninfo.isEmpty() && !store)
        return 1;
    const shell::ProgramWindows windows =
        store ? shell::createWindows(platform::Course(course.folder), std::move(store), platform::originText(course))
              : shell::createWindows(platform::Course(course.folder), platform::originText(course));
    // Grades kept from earlier runs go into the course at once; what was written is said after the title.
    const QString keptNote = windows.session->writeKeptGrades();
    TitleScreen titleScreen(windows.mainWindow.get());
    titleScreen.exec();
    if (!keptNote.isEmpty())
        desktop::showBox(windows.mainWindow.get(), desktop::MessageKind::Information, keptNote);
    return app.exec();
}
