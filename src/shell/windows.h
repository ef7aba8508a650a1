#pragma once
// The program's windows, created once, hidden, in start-up order and wired to
// one another: the program entry, the GUI tests and the start-up benchmark all
// start from here. The title screen is the entry's own.
#include "testauthoringdialog.h"
#include "aboutdialog.h"
#include "authorwindow.h"
#include "mainwindow.h"

#include <QString>

#include <memory>

namespace larendo::shell {

struct ProgramWindows {
    // Destroyed in reverse order: the secondary windows before the main
    // window they belong to.
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<TestAuthoringDialog> authoring;
    std::unique_ptr<AboutDialog> about;
    std::unique_ptr<AuthorWindow> authorWindow;
};

// courseFolder is what the about dialog names as the course in use.
ProgramWindows createWindows(const QString &courseFolder);

} // namespace larendo::shell
