/*
 * Builds the session and then the windows over it, each after what it needs, and ends by handing
 * the main window its secondary windows.
 */
#include "programwindows.h"

#include "session/folderstore.h"

namespace larendo::shell {

ProgramWindows createWindows(const platform::Course &course, const QString &origin)
{
    // Without a given store, the session keeps its data in a FolderStore over the course folder.
    return createWindows(course, std::make_unique<session::FolderStore>(course), origin);
}

ProgramWindows createWindows(const platform::Course &course, std::unique_ptr<session::Store> store,
                             const QString &origin)
{
    ProgramWindows w;
    w.session = std::make_unique<session::Session>(course, std::move(store));
    w.mainWindow = std::make_unique<MainWindow>(*w.session);
    w.authoring = std::make_unique<TestAuthoringDialog>(*w.session, w.mainWindow.get());
    w.about = std::make_unique<AboutDialog>(w.mainWindow.get());
    w.about->showCourseFolder(course.root(), origin);
    w.authorWindow = std::make_unique<AuthorWindow>();
    w.mainWindow->setSecondaryWindows(w.authoring.get(), w.about.get(), w.authorWindow.get());
    return w;
}

} // namespace larendo::shell
