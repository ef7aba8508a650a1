#include "windows.h"

#include "access/adminsettings.h"
#include "desktop/dialogs.h"
#include "platform/error.h"
#include "quiz/pendinggrades.h"

#include <QDir>

#include <cstdio>

namespace larendo::shell {

ProgramWindows createWindows(const QString &courseFolder, const QString &origin)
{
    ProgramWindows w;
    w.mainWindow = std::make_unique<MainWindow>();
    w.authoring = std::make_unique<TestAuthoringDialog>(&w.mainWindow->runState().savedDirectory, w.mainWindow.get());
    w.about = std::make_unique<AboutDialog>(w.mainWindow.get());
    w.about->showCourseFolder(courseFolder, origin);
    w.authorWindow = std::make_unique<AuthorWindow>();
    w.mainWindow->setSecondaryWindows(w.authoring.get(), w.about.get(), w.authorWindow.get());
    return w;
}

void writeKeptGrades(QWidget *parent)
{
    QByteArray logPath; // without the settings no log says what is newer
    try {
        logPath = access::readAdminSettings().testLogPath;
    } catch (const platform::PlatformError &) {
    }
    const quiz::PendingReplay replay =
        quiz::replayPendingGrades(quiz::pendingGradesFile(), QDir::currentPath(), logPath);
    // Still refused: they stay kept for a later start, and the student is not held up.
    if (!replay.problem.isEmpty())
        std::fprintf(stderr, "larendo: %s\n", qPrintable(replay.problem));
    if (const QString note = replay.note(); !note.isEmpty())
        desktop::showBox(parent, desktop::MessageKind::Information, note);
}

} // namespace larendo::shell
