#pragma once
// Waiting on a condition in a GUI test.
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

// True once the condition holds, false when the time runs out first. The wait
// runs the event loop all along: the browser engine's own tasks run on this
// thread, and QTest::qWaitFor sleeps between its looks, which stretches each
// page load to seconds.
inline bool waitUntil(const std::function<bool()> &condition, int ms)
{
    if (condition())
        return true;
    const QDeadlineTimer deadline(ms);
    QEventLoop loop;
    QTimer look;
    bool met = false;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        met = condition();
        if (met || deadline.hasExpired())
            loop.quit();
    });
    look.start(5);
    loop.exec();
    return met;
}
