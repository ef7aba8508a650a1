#pragma once
// The program's windows, created once, hidden, in start-up order and wired to
// one another: the program entry, the GUI tests and the start-up benchmark all
// start from here. The title screen is the entry's own.
#include "aboutdialog.h"
#include "authorwindow.h"
#include "mainwindow.h"
#include "testauthoringdialog.h"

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

// courseFolder is what the about dialog names as the course in use, origin
// where it was named (platform::originText).
ProgramWindows createWindows(const QString &courseFolder, const QString &origin = {});

// At start, in the course folder: writes the grades this account kept from
// earlier runs that the course folder could not take, and tells which.
void writeKeptGrades(QWidget *parent);

} // namespace larendo::shell
