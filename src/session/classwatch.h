#pragma once
// The class as it is now, for the teacher's live view: who is signed in,
// where each open run stands, and the runs just finished. A store that keeps
// the class in one place can tell; a course folder cannot.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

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

// Tells when the class may have changed, as the store learns it; the view
// then reads the class again (now()). Signals arrive in the event loop of
// the thread that made the watch; nothing of it blocks.
class ClassWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ClassWatch() override;
    virtual ClassNow now() = 0;

Q_SIGNALS:
    void changed();
    // The watch lost the store, in Russian (it keeps trying); empty once it has it again.
    void problem(const QString &text);
};

} // namespace larendo::session
