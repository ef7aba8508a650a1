// The class server's operations timed one by one, as a class computer calls
// them: sign-in, beginning a run, an answer and finishing, at 1,000 students
// and 100,000 test-log lines; a class of 60 finishing at the same instant;
// then the grade sheet of 10,000 students.
// Prints median and 99th percentile of each. The calls go as a class
// computer's go, through the class gateway; the database behind it is set up
// anew and filled by its owner (whatever the schema held is dropped first;
// the class role larendo_class made already):
//
//   createdb larendo_bench
//   larendo-server --database "host=/tmp/pg dbname=larendo_bench user=larendo_class" --listen 127.0.0.1:0
//       --certificate … --key … --requests-per-second 100000 --request-burst 100000 &     (one line)
//   server_bench "host=/tmp/pg dbname=larendo_bench user=larendo_owner" "https://127.0.0.1:PORT/#sha256=…" [samples]
#include "server/client.h"
#include "server/connection.h"
#include "server/setup.h"

#include "platform/error.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <atomic>
#include <barrier>
#include <mutex>
#include <thread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

using namespace larendo;

namespace {

const QString kAdmin = QStringLiteral("bench-admin");

struct Latencies {
    std::vector<double> ms;
    void add(const QElapsedTimer &timer) { ms.push_back(double(timer.nsecsElapsed()) / 1e6); }
    double percentile(double p)
    {
        std::sort(ms.begin(), ms.end());
        return ms[std::min(ms.size() - 1, size_t(p * double(ms.size())))];
    }
};

void report(const char *what, Latencies &l)
{
    std::printf("%-34s n=%-5zu median %8.2f ms   p99 %8.2f ms\n", what, l.ms.size(), l.percentile(0.5),
                l.percentile(0.99));
}

template <typename F>
auto timed(Latencies &l, F f)
{
    QElapsedTimer timer;
    timer.start();
    if constexpr (std::is_void_v<decltype(f())>) {
        f();
        l.add(timer);
    } else {
        auto result = f();
        l.add(timer);
        return result;
    }
}

server::FolderContent course()
{
    server::FolderContent content;
    content.adminLogin = QStringLiteral("admin");
    content.adminPassword = kAdmin;
    content.testLogPath = QStringLiteral("data\\otchet.txt");
    server::TestContent test;
    for (int n = 1; n <= 10; ++n) {
        server::TestQuestion q;
        q.text = QStringLiteral("%1. Вопрос номер %1 о методах научного исследования").arg(n);
        for (int a = 0; a < 4; ++a)
            q.answers[size_t(a)] = QStringLiteral("%1) Ответ %2 на вопрос %3").arg(QChar(u'A' + a)).arg(a + 1).arg(n);
        q.correct = QString::number(1 + n % 4);
        test.questions.append(q);
    }
    content.tests.append({"test1", test});
    return content;
}

// Students and log lines straight into the tables: one password hash for all, made once.
void fill(server::Connection &owner, int fromStudent, int toStudent, int logLines)
{
    owner.query("INSERT INTO larendo.users (name, password_hash, grades) "
                "SELECT 'Студент ' || g, h.x, '{4,3,5,0,0,0,0,0,0,0,0,0}' "
                "FROM generate_series($1::integer, $2::integer) g, (SELECT larendo.hash_password('pw') AS x) h",
                {QString::number(fromStudent), QString::number(toStudent)});
    owner.query("INSERT INTO larendo.test_log (line) SELECT 'Студент ' || (g % 1000 + 1) || "
                "' | 10:00:00 | 01.09.2024 | test1 | ' || (g % 5 + 1) FROM generate_series(1, $1::integer) g",
                {QString::number(logLines)});
    owner.query("INSERT INTO larendo.answers_log (line) SELECT 'Студент ' || (g % 1000 + 1) || "
                "' | 01.09.2024 10:00:00 | test1 | 1 2 3 4 5 6 7 8 9 10 | 1 2 3 4 1 2 3 4 1 2' "
                "FROM generate_series(1, $1::integer) g",
                {QString::number(logLines)});
    owner.runScript("ANALYZE");
}

// A class that finishes together: each of `computers` threads, a class
// computer with its own connection, signs in, takes the test up to its last
// answer, waits for the others, and then all finish at the same instant; the
// time from finish to grade of each, over `rounds` such moments.
Latencies finishTogether(const QString &gateway, int computers, int rounds)
{
    Latencies finish;
    std::mutex mutex;
    std::barrier ready(computers);
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int k = 0; k < computers; ++k) {
        threads.emplace_back([&, k] {
            try {
                server::ClassServer s(gateway);
                const server::SignIn in = s.signIn(QStringLiteral("Студент %1").arg(k + 1), QStringLiteral("pw"));
                for (int r = 0; r < rounds; ++r) {
                    const server::RunStart run = s.beginRun(in.ticket, "test1");
                    for (int q = 0; q < run.questions.size(); ++q)
                        s.answer(run.key, q + 1, 1 + (q + k) % 4);
                    ready.arrive_and_wait();
                    QElapsedTimer timer;
                    timer.start();
                    s.finishRun(run.key);
                    const double ms = double(timer.nsecsElapsed()) / 1e6;
                    const std::lock_guard lock(mutex);
                    finish.ms.push_back(ms);
                }
                s.signOut(in.ticket);
            } catch (const platform::PlatformError &e) {
                std::fprintf(stderr, "server_bench: computer %d: %s\n", k, e.message().toUtf8().constData());
                ++failed;
                ready.arrive_and_drop();
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    if (failed > 0 || finish.ms.empty())
        platform::raise(QStringLiteral("%1 computers of the class failed").arg(failed.load()));
    return finish;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: server_bench OWNER_CONNINFO SERVER [samples]\n");
        return 2;
    }
    const QString db = QString::fromLocal8Bit(argv[1]);
    const QString gateway = QString::fromLocal8Bit(argv[2]);
    const int samples = argc > 3 ? std::atoi(argv[3]) : 300;
    try {
        {
            server::Connection owner(db);
            owner.runScript("DROP SCHEMA IF EXISTS larendo CASCADE");
            const server::FolderContent content = course();
            server::initialise(owner, content, {content.adminPassword, {}});
            fill(owner, 1, 1000, 100000);
        }
        server::ClassServer s(gateway);
        Latencies signIn, begin, answer, finish, log;
        QRandomGenerator random(29);
        for (int i = 0; i < samples; ++i) {
            const QString name = QStringLiteral("Студент %1").arg(random.bounded(1, 1001));
            const server::SignIn in = timed(signIn, [&] { return s.signIn(name, QStringLiteral("pw")); });
            if (in.outcome.status != server::PasswordCheck::Accepted) {
                std::fprintf(stderr, "sign-in refused\n");
                return 1;
            }
            const server::RunStart run = timed(begin, [&] { return s.beginRun(in.ticket, "test1"); });
            for (int q = 0; q < run.questions.size(); ++q)
                timed(answer, [&] { s.answer(run.key, q + 1, random.bounded(1, 5)); });
            timed(finish, [&] { s.finishRun(run.key); });
            s.signOut(in.ticket);
        }
        for (int i = 0; i < 20; ++i)
            timed(log, [&] { s.testLogLines(kAdmin); });
        Latencies together = finishTogether(gateway, 60, 5);
        std::printf("1,000 students, 100,000 log lines:\n");
        report("sign-in", signIn);
        report("begin a run (10 questions)", begin);
        report("answer", answer);
        report("finish (grade, log lines)", finish);
        report("test log, 100,000 lines", log);
        report("finish, 60 at once", together);
        {
            server::Connection owner(db);
            fill(owner, 1001, 10000, 0);
        }
        Latencies sheet;
        int rows = 0;
        for (int i = 0; i < 20; ++i)
            rows = int(timed(sheet, [&] { return s.gradeSheet(kAdmin, {1, 2, 3, 4, 5}); }).rows.size());
        std::printf("%d students:\n", rows);
        report("grade sheet", sheet);
        server::Connection(db).runScript("DROP SCHEMA larendo CASCADE");
    } catch (const platform::PlatformError &e) {
        std::fprintf(stderr, "server_bench: %s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
