#include "windows.h"

namespace larendo::shell {

ProgramWindows createWindows(const QString &courseFolder)
{
    ProgramWindows w;
    w.mainWindow = std::make_unique<MainWindow>();
    w.authoring = std::make_unique<TestAuthoringDialog>(&w.mainWindow->runState().savedDirectory, w.mainWindow.get());
    w.about = std::make_unique<AboutDialog>(w.mainWindow.get());
    w.about->showCourseFolder(courseFolder);
    w.authorWindow = std::make_unique<AuthorWindow>();
    w.mainWindow->setSecondaryWindows(w.authoring.get(), w.about.get(), w.authorWindow.get());
    return w;
}

} // namespace larendo::shell
