#pragma once
// The run state of the main window: zero or empty at creation, kept for the
// life of the window. Texts are Windows-1251 bytes, as they are in the files.
#include "quiz/pendinggrades.h"
#include "quiz/session.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace larendo::shell {

struct RunState {
    QByteArray currentUser;                // name of the signed-in user, as typed
    QByteArray currentTest;                // name of the last test begun, test1 ... test10
    std::array<std::uint8_t, 13> grades{}; // index 1 to 12: grade per test; [0] unused
    QString savedDirectory;                // current directory kept while the authoring window is open
    bool signedIn = false;                 // gates the grade save on close
    bool signedInAsAdmin = false;          // the administrator has no grades: nothing is saved on close
    // Grades that neither users.ini nor the recovery file took: kept again on leaving.
    QList<quiz::PendingGrade> unsavedGrades;

    // Administrator settings, read once at start-up.
    QByteArray adminLogin;
    QByteArray adminPassword;
    QByteArray testLogPath;
    bool adminSettingsRead = false; // without them nobody signs in as administrator

    // The run on screen, from its start to its grading.
    std::unique_ptr<quiz::TestSession> run;
};

} // namespace larendo::shell
