/*
 * Measures a run's time left on a monotonic clock, counting from construction. It turns that time
 * into whole seconds, a one-time minute warning and the on-screen text.
 */
#include "timelimit.h"

#include <QElapsedTimer>

#include <algorithm>

namespace larendo::quiz {

SteadyClock systemSteadyClock()
{
    return [] {
        // One timer serves the whole process and starts on first use; every clock returned reads
        // it.
        static QElapsedTimer timer = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return timer.elapsed();
    };
}

TimeLimit::TimeLimit(int minutes, SteadyClock clock)
    : clock_(std::move(clock)), startMs_(clock_()), limitMs_(qint64(std::max(minutes, 0)) * 60000)
{
}

TimeLimit TimeLimit::secondsFromNow(int seconds, SteadyClock clock)
{
    TimeLimit limit(0, std::move(clock));
    // A limit of 0 ms would be none: one that is over already began a millisecond ago.
    limit.limitMs_ = std::max<qint64>(qint64(seconds) * 1000, 1);
    if (seconds <= 0)
        limit.startMs_ -= 1;
    return limit;
}

int TimeLimit::secondsLeft() const
{
    if (!limited())
        return 0;
    const qint64 left = limitMs_ - (clock_() - startMs_);
    // Rounds up: 1 ms left shows 1, and 60001 ms left shows 61.
    return left <= 0 ? 0 : static_cast<int>((left + 999) / 1000);
}

bool TimeLimit::minuteWarningDue()
{
    if (!limited() || warned_ || secondsLeft() > 60)
        return false;
    warned_ = true;
    return true;
}

QString TimeLimit::remainingText() const
{
    if (!limited())
        return {};
    const int s = secondsLeft();
    // Seconds are padded to two digits, so 65 seconds left gives "1:05".
    return QStringLiteral("Осталось времени: %1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString minuteWarningText() { return QStringLiteral("Осталась одна минута."); }

} // namespace larendo::quiz
