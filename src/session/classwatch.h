#pragma once
// The class as it is now, for the teacher's live view: who is signed in,
// where each open run stands, and the runs just finished. A store that keeps
// the class in one place can tell; a course folder cannot.
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace larendo::session {

struct OpenRun {
    QString name;
    QString test;
    int question = 0; // the one on screen, 1 ... total
    int total = 0;
    std::optional<int> secondsLeft;
};

struct FinishedRun {
    QString name;
    QString test;
    int grade = 0;
};

struct ClassNow {
    QStringList signedIn;
    QList<OpenRun> open;
    QList<FinishedRun> finished; // in the last hour, latest first
};

class ClassWatch {
public:
    virtual ~ClassWatch() = default;
    virtual ClassNow now() = 0;
    // A socket that becomes readable when the class may have changed.
    virtual qintptr socket() const = 0;
    // Takes what arrived on the socket: true when the class changed.
    virtual bool takeChanges() = 0;
};

} // namespace larendo::session
