#pragma once
// What the teacher does to a student's registration from the grade sheet,
// without the student's password: set a new password, or remove the student.
// Both run under the lock of users.ini like registration and removal, and are
// refused for the administrator's own login (in any letter case).
#include "platform/course.h"

#include <QByteArray>
#include <QList>

namespace larendo::access {

enum class Management {
    Done,
    NotRegistered, // no section of that name (removed meanwhile on another computer)
    AdminLogin,    // the administrator's login is not managed from the sheet
    EmptyPassword, // a new password is required
};

// Replaces the password; grades and run counts stay.
Management resetPassword(const platform::Course &course, const QByteArray &name, const QByteArray &newPassword,
                         const QByteArray &adminLogin);

// Removes the user's line from the list, then the section with its grades:
// the order registration's removal keeps, so a crash between the two leaves a
// section without a line, which counts as no user.
Management removeUserAsTeacher(const platform::Course &course, const QByteArray &name, const QByteArray &adminLogin);

} // namespace larendo::access
