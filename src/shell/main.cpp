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
#include "programwindows.h"
#ifdef LARENDO_WITH_SERVER
#include "server/servercommands.h"
#endif
#include "titlescreen.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <optional>

using namespace larendo;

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

    // The course folder is chosen once and handed to everything that reads or writes it.
    const platform::CourseFolderChoice course =
        platform::openCourseFolder(app.arguments().mid(1), platform::installedPlaces());
    if (!course.error.isEmpty()) {
        std::fprintf(stderr, "larendo: %s\n", qPrintable(course.error));
        desktop::reportError(course.error);
        return 1;
    }

    // The title screen first: it needs nothing else, and the session and the
    // windows are made while it is on the screen.
    TitleScreen titleScreen(nullptr);
    std::optional<shell::ProgramWindows> windows;
    QString keptNote;
    const auto makeWindows = [&] {
        if (windows)
            return;
        windows = shell::createWindows(platform::Course(course.folder), platform::originText(course));
        // Grades kept from earlier runs go into the course at once; what was written is said after the title.
        keptNote = windows->session->writeKeptGrades();
        titleScreen.setMainWindow(windows->mainWindow.get());
        // Its native window, style and layout made now too: when the title's
        // time is up, the main window only has to be mapped and painted.
        windows->mainWindow->ensurePolished();
        windows->mainWindow->winId();
    };
    QObject::connect(&titleScreen, &TitleScreen::drawn, &titleScreen, makeWindows);
    titleScreen.exec();
    makeWindows(); // the title closed before it was drawn
    windows->mainWindow->show();
    if (!keptNote.isEmpty())
        desktop::showBox(windows->mainWindow.get(), desktop::MessageKind::Information, keptNote);
    return app.exec();
}
