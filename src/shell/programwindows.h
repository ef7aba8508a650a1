#pragma once
// The program's windows, created once, hidden, in start-up order and wired to
// one another, with the session they show: the program entry, the GUI tests
// and the start-up benchmark all start from here. The title screen is the entry's own.
#include "aboutdialog.h"
#include "authorwindow.h"
#include "mainwindow.h"
#include "platform/course.h"
#include "session/session.h"
#include "testauthoringdialog.h"

#include <QString>

#include <memory>

namespace larendo::shell {

struct ProgramWindows {
    // Destroyed in reverse order: the secondary windows before the main
    // window they belong to, the session after every window that shows it.
    std::unique_ptr<session::Session> session;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<TestAuthoringDialog> authoring;
    std::unique_ptr<AboutDialog> about;
    std::unique_ptr<AuthorWindow> authorWindow;
};

// The session of the course folder's store, and the windows; origin is where
// the folder was named (platform::originText), for the about dialog.
ProgramWindows createWindows(const platform::Course &course, const QString &origin = {});
// The same over another store (the class server's): the course folder still gives the lectures.
ProgramWindows createWindows(const platform::Course &course, std::unique_ptr<session::Store> store,
                             const QString &origin = {});

} // namespace larendo::shell
