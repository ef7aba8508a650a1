// Program entry: answers --help and --version, or enters the course folder,
// shows the title screen modally and, while it is shown, creates every window
// once, hidden, in a fixed order (programwindows.h) and writes grades kept from
// earlier runs; then runs until the main window is closed.
#include "desktop/application.h"
#include "desktop/controls.h"
#include "desktop/dialogs.h"
#include "desktop/look.h"
#include "desktop/placement.h"
#include "platform/commandline.h"
#include "platform/coursefolder.h"
#include "platform/error.h"
#include "programwindows.h"
#include "server/serverstore.h"
#ifdef LARENDO_WITH_SERVER_SETUP
#include "server/servercommands.h"
#endif
#include "titlescreen.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <optional>

using namespace larendo;

namespace {

// The class server's store when one is named; none, said to the user, when it cannot be reached.
std::unique_ptr<session::Store> classServerStore(const platform::ServerChoice &server)
{
    if (server.server.isEmpty())
        return nullptr;
    QString problem;
    try {
        return std::make_unique<server::ServerStore>(server.server);
    } catch (const platform::PlatformError &e) {
        problem = e.message()
                  + QStringLiteral("\n\nПроверьте сеть и адрес сервера класса (server= в файле настроек или --server "
                                   "при запуске) или обратитесь к администратору.");
    }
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
#ifdef LARENDO_WITH_SERVER_SETUP
    if (const std::optional<int> code = server::runServerCommand(arguments))
        return *code;
#else
    if (arguments.value(0) == u"--server-init" || arguments.value(0) == u"--server-export") {
        std::fprintf(stderr, "larendo: %s\n",
                     qPrintable(QStringLiteral("%1 выполняется на машине сервера класса, в сборке программы с "
                                               "библиотекой PostgreSQL (libpq); эта сборка её не имеет.")
                                    .arg(arguments[0])));
        return 2;
    }
#endif

    desktop::prepareApplication();
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(resources); // the pictures live in a static library
    app.setApplicationName(QStringLiteral("larendo"));
    app.setWindowIcon(QIcon(desktop::ownPicture(QStringLiteral(":/images/app.png"))));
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

    // A class server is reached before the title: one that cannot be reached ends the program with its reason.
    std::unique_ptr<session::Store> store = classServerStore(server);
    if (!server.server.isEmpty() && !store)
        return 1;
    // The title screen first: it needs nothing else, and the session and the
    // windows are made while it is on the screen.
    shell::TitleScreen titleScreen(nullptr);
    std::optional<shell::ProgramWindows> windows;
    QString keptNote;
    const auto makeWindows = [&] {
        if (windows)
            return;
        const platform::Course folder(course.folder);
        windows = store ? shell::createWindows(folder, std::move(store), platform::originText(course))
                        : shell::createWindows(folder, platform::originText(course));
        // Grades kept from earlier runs go into the course at once; what was written is said after the title.
        keptNote = windows->session->writeKeptGrades();
        titleScreen.setMainWindow(windows->mainWindow.get());
        // Its native window, style and layout made now too: when the title's
        // time is up, the main window only has to be mapped and painted.
        windows->mainWindow->ensurePolished();
        windows->mainWindow->winId();
    };
    QObject::connect(&titleScreen, &shell::TitleScreen::drawn, &titleScreen, makeWindows);
    titleScreen.exec();
    makeWindows(); // the title closed before it was drawn
    windows->mainWindow->show();
    if (!keptNote.isEmpty())
        desktop::showBox(windows->mainWindow.get(), desktop::MessageKind::Information, keptNote);
    return app.exec();
}
