#pragma once
// The time limit of a run, on a steady clock so that setting the computer's
// clock back gains nothing; the clock is replaceable for tests.
#include <QString>

#include <functional>

namespace larendo::quiz {

// Milliseconds since some fixed moment; never goes back.
using SteadyClock = std::function<qint64()>;
SteadyClock systemSteadyClock();

class TimeLimit {
public:
    // minutes 0: no limit, never expires.
    TimeLimit(int minutes, SteadyClock clock = systemSteadyClock());
    // A limit that another clock keeps (the class server's), seconds left now; 0: over already.
    static TimeLimit secondsFromNow(int seconds, SteadyClock clock = systemSteadyClock());

    bool limited() const { return limitMs_ > 0; }
    // Whole seconds left, rounded up so that 0 means the time is over.
    int secondsLeft() const;
    bool expired() const { return limited() && secondsLeft() == 0; }
    // True once, the first time it is asked with a minute or less left, for
    // the screen reader's announcement.
    bool minuteWarningDue();
    // "Осталось времени: 4:59"; empty without a limit.
    QString remainingText() const;

private:
    SteadyClock clock_;
    qint64 startMs_ = 0;
    qint64 limitMs_ = 0;
    bool warned_ = false;
};

// What is said to the screen reader at one minute left.
QString minuteWarningText();

} // namespace larendo::quiz
