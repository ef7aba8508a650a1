// A computer class at once on one course folder: N programs start together,
// each registers one student "<prefix><k>" and saves that student's twelve
// grades three times, the last time all "5". Then every name is checked.
//
//   classroom_bench [--processes N] [--prefix P] [--folder DIR] [--seed USERS]
//                   [--folder2 DIR2 [--host2 NAME]] [--kills K] [--start-when FILE]
//
// Without --folder a new temporary folder seeded with 10,000 users (--seed) is
// used; a given folder is seeded only when it holds no users.ini. The files stay.
// With --folder2 the second half of the programs works through DIR2 (a second
// mount of the same share: another computer) and, with --host2, runs under
// that host name (needs unshare and root). With --start-when the class, once
// every program is ready, prints "class ready" and starts when FILE exists:
// classes of several runs (Linux and Windows programs) then start together.
// The last line printed:
//   classroom: N of N registered, M of M saves, F failed, L lost, slowest X s
// failed: programs that reported an error (nothing claimed); lost: students
// whose program reported success but who are not found whole afterwards.
//
// With --server VALUE (the class gateway's address, as larendo-server prints
// it) the same class then runs against the class server, made by
// --server-init from a course with test1: each program connects, registers,
// signs in and takes test1 three times, and the grade the server kept after
// the last run is checked in the administrator's grade sheet
// (--admin-password, default 12345). The programs all come from this one
// address: the gateway is started with limits per address above a class's
// (--requests-per-second, --request-burst, --connections-per-address). Its
// line follows the folder's:
//   server classroom: N of N registered, M of M runs, F failed, L lost, slowest X s
//
// With --hold MODE (Windows) another program holds users.ini open while the
// class works, through a handle of its own: sharing reading and writing as C's
// fopen does ("rw"), also removal ("rwd"), or reading only, denying writing as
// a spreadsheet program does ("r"); or it opens and closes it every 50 ms
// ("flicker"). With --hold-from S it opens it S seconds after the start, with
// --hold-for S it lets go S seconds after the start. It is the bench's own
// process, a program other than the class's.
//
// With --runs 1 (the folder's class) the students are registered before the
// start, and each program signs its student in and takes test1 (three
// questions, answered right) through the session over the course folder, as
// a class computer does: the grade into users.ini, or kept on this computer
// when the file cannot take it, and written by the program as soon as it can.
// With --think S a student takes S seconds over the test before answering.
// A program waits (at most 120 s) until its student's grade 5 is in the
// file; it prints when the result's answer came and when the grade was in
// the file. Its line follows:
//   runs: N of N graded in the file, slowest answer X s after finishing, last grade in the file Y s after the start
//
// With --kills K the kill test runs instead: rounds of the class in which a
// random half of the programs is killed at a random instant, until K are
// killed. A killed program's student must be whole or absent, any other whole;
// afterwards, past the lock's stale time, one more change must leave no
// temporary copy of the data beside it. Its last line:
//   kill test: K killed, N whole, A absent, L lost, C copies left
#include "access/cipher.h"
#include "access/userlist.h"
#include "access/userregistry.h"

#include "access/adminsettings.h"
#include "platform/codec.h"
#include "platform/error.h"
#include "platform/filelock.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "quiz/pendinggrades.h"
#include "quiz/testfile.h"
#include "session/folderstore.h"
#include "session/session.h"
#ifdef LARENDO_WITH_SERVER
#include "server/client.h"
#endif

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "platform/course.h"
#include <QDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

// The benchmarks work in a course folder made their current directory; one
// course per folder, as the program keeps it (with what it knows of the files).
static larendo::platform::Course here()
{
    static std::map<QString, larendo::platform::Course> courses;
    const QString folder = QDir::currentPath();
    return courses.try_emplace(folder, folder).first->second;
}

using namespace larendo::access;

namespace {

constexpr int kSaves = 3;

struct Options {
    int processes = 30;
    QString prefix = QStringLiteral("ученик");
    QString folder;
    QString folder2;
    QString host2;
    int seed = 10000;
    int kills = 0;
    QString startWhen;
    QString server;
    QString adminPassword = QStringLiteral("12345");
    bool onServer = false; // this class works against the server
    QString hold;          // how another program holds users.ini open; empty: none does
    double holdFrom = 0;   // seconds after the start it opens the file
    double holdFor = -1;   // seconds after the start it lets go; < 0: once the class is done
    double think = 0;      // with --runs: seconds a student takes over the test
    QString results;       // a folder where each program leaves its last line too
    bool runs = false;     // the programs take test1 through the session (--runs 1)
    int child = 0;         // k of a child program; 0 in the parent
};

Options parse(const QStringList &args)
{
    Options o;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const QString &key = args[i], &value = args[i + 1];
        if (key == u"--processes")
            o.processes = value.toInt();
        else if (key == u"--prefix")
            o.prefix = value;
        else if (key == u"--folder")
            o.folder = value;
        else if (key == u"--folder2")
            o.folder2 = value;
        else if (key == u"--host2")
            o.host2 = value;
        else if (key == u"--child")
            o.child = value.toInt();
        else if (key == u"--seed")
            o.seed = value.toInt();
        else if (key == u"--kills")
            o.kills = value.toInt();
        else if (key == u"--start-when")
            o.startWhen = value;
        else if (key == u"--server")
            o.server = value;
        else if (key == u"--admin-password")
            o.adminPassword = value;
        else if (key == u"--on-server")
            o.onServer = value == u"1";
        else if (key == u"--hold")
            o.hold = value;
        else if (key == u"--hold-for")
            o.holdFor = value.toDouble();
        else if (key == u"--hold-from")
            o.holdFrom = value.toDouble();
        else if (key == u"--think")
            o.think = value.toDouble();
        else if (key == u"--results")
            o.results = value;
        else if (key == u"--runs")
            o.runs = value == u"1";
    }
    return o;
}

QByteArray toAnsiName(const QString &name) { return larendo::platform::toAnsi(name); }
QByteArray studentName(const Options &o, int k) { return toAnsiName(o.prefix + QString::number(k)); }

void seed(const QString &folder, int users)
{
    QDir::setCurrent(folder);
    if (QFileInfo::exists(QStringLiteral("users.ini")))
        return;
    QList<EncodedWrite> writes;
    QList<QByteArray> names;
    for (int u = 0; u < users; ++u) {
        const QByteArray name = "student" + QByteArray::number(u);
        names.append(name);
        writes.append({name, "password", "pass" + QByteArray::number(u)});
        writes.append({name, "test1", "1"});
        for (int t = 2; t <= 12; ++t)
            writes.append({name, larendo::access::testKey(t), "0"});
    }
    writeEncodedValues(writes, here().path(QByteArray(larendo::access::kUserRegistryFile)));
    larendo::platform::saveText(here().path(QByteArray("users")), larendo::platform::joinLines(names));
}

// A program's last line: printed, and left in the results folder, which
// keeps it where a pipe does not (under Wine the output of a program that
// ran long was lost at times).
void answer(const Options &o, const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
    QFile file(QDir(o.results).filePath(QString::number(o.child)));
    if (!o.results.isEmpty() && file.open(QIODevice::WriteOnly))
        file.write(line);
}

// Says the program is ready and waits for the start; false when the class was called off.
bool readyAndStarted()
{
    std::puts("ready");
    std::fflush(stdout);
    char go = 0;
    return std::fread(&go, 1, 1, stdin) == 1;
}

#ifdef LARENDO_WITH_SERVER
// One program of the class on the server: connected before the start, as a
// program waiting at its sign-in view is; prints "done <registered> <runs>
// <seconds> <grade kept>".
int runServerChild(const Options &o)
{
    std::unique_ptr<larendo::server::ClassServer> server;
    try {
        server = std::make_unique<larendo::server::ClassServer>(o.server);
        server->gateway().open(server->gateway().limits().retrying);
    } catch (const larendo::platform::PlatformError &e) {
        std::fprintf(stderr, "connect: %s\n", e.what());
    }
    if (!readyAndStarted())
        return 2;
    QElapsedTimer timer;
    timer.start();
    const QString name = o.prefix + QString::number(o.child);
    int registered = 0, runs = 0, kept = 0;
    try {
        if (!server)
            larendo::platform::raise(QStringLiteral("no connection"));
        registered = server->registerUser(name, QStringLiteral("pw") + name).ok() ? 1 : 0;
        const larendo::server::SignIn in = server->signIn(name, QStringLiteral("pw") + name);
        if (in.outcome.status != larendo::server::PasswordCheck::Accepted)
            larendo::platform::raise(QStringLiteral("sign-in refused"));
        for (int round = 1; round <= kSaves; ++round) {
            const larendo::server::RunStart run = server->beginRun(in.ticket, "test1");
            for (qsizetype q = 0; q < run.questions.size(); ++q)
                server->answer(run.key, int(q) + 1, int((q + round) % 3) + 1);
            kept = server->finishRun(run.key).storedGrade;
            ++runs;
        }
        server->signOut(in.ticket);
    } catch (const larendo::platform::PlatformError &e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(name), e.what());
    }
    answer(o, QStringLiteral("done %1 %2 %3 %4")
                  .arg(registered)
                  .arg(runs)
                  .arg(timer.nsecsElapsed() / 1e9, 0, 'f', 3)
                  .arg(kept)
                  .toUtf8());
    return 0;
}
#endif

// One program of the class: waits for the start, then works; prints
// "done <registered> <saves> <seconds> <seconds waiting for the lock>
// <seconds until its registration's answer>".
int runChild(const Options &o)
{
#ifdef LARENDO_WITH_SERVER
    if (o.onServer)
        return runServerChild(o);
#endif
    QDir::setCurrent(o.folder);
    double waited = 0;
    larendo::platform::setLockWaitHook([&](const larendo::platform::LockWait &w) {
        if (w.finished)
            waited += w.waited.count() / 1e3;
    });
    if (!readyAndStarted())
        return 2;
    QElapsedTimer timer;
    timer.start();
    const QByteArray name = studentName(o, o.child);
    int registered = 0, saves = 0;
    double registering = 0;
    try {
        registered = registerUser(here(), name, "pw" + name).status == Registration::Registered ? 1 : 0;
        registering = timer.nsecsElapsed() / 1e9;
        for (int round = 1; round <= kSaves; ++round) {
            GradeArray grades{};
            for (int n = 1; n <= 12; ++n)
                grades[n] = static_cast<std::uint8_t>(round == kSaves ? 5 : (n + round) % 5 + 1);
            saveGrades(here(), name, grades);
            ++saves;
        }
    } catch (const larendo::platform::PlatformError &e) {
        std::fprintf(stderr, "%s: %s\n", name.constData(), e.what());
    }
    if (registered == 0)
        registering = timer.nsecsElapsed() / 1e9; // its answer was a refusal
    answer(o, QStringLiteral("done %1 %2 %3 %4 %5")
                  .arg(registered)
                  .arg(saves)
                  .arg(timer.nsecsElapsed() / 1e9, 0, 'f', 3)
                  .arg(waited, 0, 'f', 3)
                  .arg(registering, 0, 'f', 3)
                  .toUtf8());
    return 0;
}

// test1 of a class that takes it (--runs): three questions, B, C and A right.
const QList<QByteArray> kTest1{"Q1",    "A) a1",  "B) b1*", "C) c1",  "Q2",   "A) a2",
                               "B) b2", "C) c2*", "Q3",     "A) a3*", "B) b3"};
const QMap<QString, QString> kRightAnswers{{QStringLiteral("Q1"), QStringLiteral("b1")},
                                           {QStringLiteral("Q2"), QStringLiteral("c2")},
                                           {QStringLiteral("Q3"), QStringLiteral("a3")}};

void prepareRuns(const Options &o)
{
    QDir::setCurrent(o.folder);
    QDir().mkpath(QStringLiteral("data/tests"));
    QDir().mkpath(QStringLiteral("data/info"));
    if (!larendo::quiz::buildTestFile(kTest1, here().path(QByteArray("\\data\\tests\\test1.ini"))).ok)
        std::fprintf(stderr, "test1 not written\n");
    larendo::access::writeAdminSettings(here(), "admin", "12345", "otchet.txt");
    for (int k = 1; k <= o.processes; ++k)
        registerUser(here(), studentName(o, k), "pw" + studentName(o, k));
}

bool gradeInFile(const QByteArray &name)
{
    try {
        return gradeOf(readUserRecord(here(), name).gradeTexts[1]) == 5;
    } catch (const larendo::platform::PlatformError &) {
        return false;
    }
}

// One program of a class that takes test1 (--runs): prints "done <signed in>
// <runs> <seconds from finishing to the result's answer> <seconds waiting for
// the lock> <seconds from the start until the grade was in the file, or -1>".
int runTestChild(const Options &o)
{
    QDir::setCurrent(o.folder);
    // Its own kept files: the programs of the class share one account here, a class's computers do not.
    QCoreApplication::setApplicationName(QStringLiteral("classroom_bench-%1").arg(o.child));
    QFile::remove(larendo::quiz::pendingGradesFile());
    QFile::remove(larendo::quiz::keptLinesFile());
    double waited = 0;
    larendo::platform::setLockWaitHook([&](const larendo::platform::LockWait &w) {
        if (w.finished)
            waited += w.waited.count() / 1e3;
    });
    larendo::session::Session session(here(), std::make_unique<larendo::session::FolderStore>(here()));
    if (!readyAndStarted())
        return 2;
    QElapsedTimer timer;
    timer.start();
    const QByteArray name = studentName(o, o.child);
    int signedIn = 0, runs = 0;
    double answered = 0, inFile = -1;
    try {
        session.readAdminSettings();
        signedIn = session.signIn(larendo::platform::fromAnsi(name), larendo::platform::fromAnsi("pw" + name))
                           == larendo::session::SignInResult::Student
                       ? 1
                       : 0;
        const QString refusal = session.beginRun("test1");
        if (!refusal.isEmpty())
            larendo::platform::raise(refusal);
        std::this_thread::sleep_for(std::chrono::milliseconds(qint64(o.think * 1000)));
        while (session.running()) {
            const larendo::quiz::ShownQuestion q = session.question();
            int position = 1;
            for (int p = 1; p <= 5; ++p) {
                if (q.answers[size_t(p - 1)].trimmed().endsWith(kRightAnswers.value(q.text)))
                    position = p;
            }
            if (session.answer(position))
                break;
        }
        const double finishing = timer.nsecsElapsed() / 1e9;
        const larendo::quiz::Finished finished = session.finishRun(larendo::quiz::Ending::Answered);
        const QString warning = session.saveFinishedGrade(finished, [&](const QString &question) {
            std::fprintf(stderr, "%s: asked: %s\n", name.constData(), qPrintable(question));
            return larendo::quiz::SaveChoice::LeaveUnsaved;
        });
        answered = timer.nsecsElapsed() / 1e9 - finishing;
        if (!warning.isEmpty())
            std::fprintf(stderr, "%s: %s\n", name.constData(), qPrintable(warning));
        ++runs;
        // The program goes on: a grade kept here is written as soon as it can be.
        const QDeadlineTimer deadline(120000);
        QEventLoop loop;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &loop, [&] {
            if (gradeInFile(name) || deadline.hasExpired())
                loop.quit();
        });
        look.start(50);
        if (!gradeInFile(name))
            loop.exec();
        if (gradeInFile(name))
            inFile = timer.nsecsElapsed() / 1e9;
    } catch (const larendo::platform::PlatformError &e) {
        std::fprintf(stderr, "%s: %s\n", name.constData(), e.what());
    }
    answer(o, QStringLiteral("done %1 %2 %3 %4 %5")
                  .arg(signedIn)
                  .arg(runs)
                  .arg(answered, 0, 'f', 3)
                  .arg(waited, 0, 'f', 3)
                  .arg(inFile, 0, 'f', 3)
                  .toUtf8());
    return 0;
}

QProcess *startChild(const Options &o, int k, const QString &self)
{
    const bool second = !o.folder2.isEmpty() && k > o.processes / 2;
    QStringList args{QStringLiteral("--child"),  QString::number(k),           QStringLiteral("--prefix"), o.prefix,
                     QStringLiteral("--folder"), second ? o.folder2 : o.folder};
    if (o.onServer)
        args << QStringLiteral("--on-server") << QStringLiteral("1") << QStringLiteral("--server") << o.server;
    if (!o.results.isEmpty())
        args << QStringLiteral("--results") << o.results;
    if (o.runs)
        args << QStringLiteral("--runs") << QStringLiteral("1") << QStringLiteral("--think")
             << QString::number(o.think);
    auto *p = new QProcess;
    if (second && !o.host2.isEmpty()) {
        // Another computer: its own host name in its own name space.
        p->start(QStringLiteral("unshare"),
                 QStringList{QStringLiteral("--uts"), QStringLiteral("sh"), QStringLiteral("-c"),
                             QStringLiteral("hostname \"$0\" && exec \"$@\""), o.host2, self}
                     + args);
    } else {
        p->start(self, args);
    }
    return p;
}

// Starts the programs of the class and waits until each is ready.
QList<QProcess *> startClass(const Options &o, const QString &self)
{
    QList<QProcess *> programs;
    for (int k = 1; k <= o.processes; ++k)
        programs.append(startChild(o, k, self));
    for (QProcess *p : programs) {
        while (!p->canReadLine() && p->state() != QProcess::NotRunning)
            p->waitForReadyRead(30000);
        p->readLine(); // "ready"
    }
    return programs;
}

// The student as another program finds it afterwards: listed once, signs in, all grades "5".
bool verified(const QByteArray &name, const QList<QByteArray> &list)
{
    if (list.count(name) != 1)
        return false;
    const std::optional<UserRecord> r = signInStudent(here(), name, "pw" + name);
    if (!r)
        return false;
    for (int n = 1; n <= 12; ++n) {
        if (r->gradeTexts[n] != "5")
            return false;
    }
    return true;
}

// Temporary copies of the data beside it ("users.XXXXXX", "users.ini.XXXXXX").
int leftCopies(const QString &folder)
{
    return static_cast<int>(
        QDir(folder)
            .entryList({QStringLiteral("users.??????"), QStringLiteral("users.ini.??????")}, QDir::Files)
            .size());
}

int runKillTest(const Options &o, const QString &self)
{
    int killed = 0, whole = 0, absent = 0, lost = 0, round = 0;
    QDir::setCurrent(o.folder);
    while (killed < o.kills) {
        Options r = o;
        r.prefix = o.prefix + QStringLiteral("r%1-").arg(++round);
        const QList<QProcess *> programs = startClass(r, self);
        for (QProcess *p : programs) {
            p->write("g");
            p->closeWriteChannel();
        }
        QList<bool> wasKilled(o.processes + 1, false);
        for (int k = 1; k <= o.processes; ++k) {
            if (QRandomGenerator::global()->bounded(2) == 0 || killed >= o.kills)
                continue;
            QThread::msleep(QRandomGenerator::global()->bounded(1, 200)); // a random instant
            programs[k - 1]->kill();
            wasKilled[k] = true;
            ++killed;
        }
        for (int k = 1; k <= o.processes; ++k) {
            QProcess *p = programs[k - 1];
            p->waitForFinished(600000);
            const QByteArray out = p->readAllStandardOutput().trimmed();
            std::fprintf(stderr, "%s", p->readAllStandardError().constData());
            wasKilled[k] = wasKilled[k] && !out.startsWith("done"); // killed after it had finished: an ordinary run
            delete p;
        }
        const QList<QByteArray> list = loadUserList(here());
        for (int k = 1; k <= o.processes; ++k) {
            const QByteArray name = studentName(r, k);
            const bool listed = list.count(name) == 1;
            const bool signsIn = signInStudent(here(), name, "pw" + name).has_value();
            if (wasKilled[k] ? listed == signsIn && list.count(name) <= 1 : verified(name, list)) {
                ++(listed ? whole : absent);
            } else {
                ++lost; // finished but not whole, or half registered
                std::fprintf(stderr, "%s: not whole after the kill test\n", name.constData());
            }
        }
    }
    // Past the stale time one more change: nothing a kill left may remain.
    QThread::msleep(static_cast<unsigned long>(larendo::platform::lockTimings().staleAfter.count()) + 1000);
    registerUser(here(), toAnsiName(o.prefix + QStringLiteral("last%1").arg(QRandomGenerator::global()->generate())),
                 "pw");
    const int copies = leftCopies(o.folder);
    std::printf("kill test: %d killed, %d whole, %d absent, %d lost, %d copies left\n", killed, whole, absent, lost,
                copies);
    return lost == 0 && copies == 0 ? 0 : 1;
}

// Another program that holds users.ini open while the class works (--hold).
class OtherProgram {
public:
    OtherProgram(const Options &o, const QString &file) : mode_(o.hold), holdFrom_(o.holdFrom), holdFor_(o.holdFor)
    {
        if (mode_.isEmpty())
            return;
#ifdef Q_OS_WIN
        DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        if (mode_ == u"rwd")
            share |= FILE_SHARE_DELETE;
        else if (mode_ == u"r")
            share = FILE_SHARE_READ;
        const std::wstring name = QDir::toNativeSeparators(file).toStdWString();
        const auto open = [name, share] {
            return ::CreateFileW(name.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                 nullptr);
        };
        const bool flicker = mode_ == u"flicker";
        HANDLE held = flicker || holdFrom_ > 0 ? INVALID_HANDLE_VALUE : open();
        thread_ = std::thread([this, held, flicker, open, file]() mutable {
            while (!stop_ && (holdFor_ < 0 || !started_ || since_.elapsed() < holdFor_ * 1000)) {
                if (!flicker && held == INVALID_HANDLE_VALUE && started_ && since_.elapsed() >= holdFrom_ * 1000) {
                    held = open();
                    if (held == INVALID_HANDLE_VALUE)
                        std::fprintf(stderr, "hold: %s cannot be opened\n", qPrintable(file));
                    else if (holdFrom_ > 0)
                        std::printf("the other program opened it %.2f s after the start\n", since_.elapsed() / 1e3);
                }
                if (flicker) {
                    const HANDLE h = open();
                    std::this_thread::sleep_for(std::chrono::milliseconds(5)); // it reads
                    if (h != INVALID_HANDLE_VALUE)
                        ::CloseHandle(h);
                    std::this_thread::sleep_for(std::chrono::milliseconds(45));
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
            if (held != INVALID_HANDLE_VALUE)
                ::CloseHandle(held);
            if (started_)
                std::printf("the other program let go %.2f s after the start\n", since_.elapsed() / 1e3);
        });
#else
        Q_UNUSED(file);
        std::puts("hold: only a Windows build holds a file open so that it matters");
#endif
    }
    ~OtherProgram() { letGo(); }
    void started()
    {
        since_.start();
        started_ = true;
    }
    void letGo()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

private:
    QString mode_;
    double holdFrom_;
    double holdFor_;
    QElapsedTimer since_;
    std::atomic<bool> started_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// What the programs of a class reported.
struct ClassRun {
    int registered = 0;
    int steps = 0; // saves, or runs on the server
    double slowest = 0;
    double slowestRegistration = 0;  // the folder's programs
    double lastInFile = 0;           // with --runs: when the last grade was in the file
    int inFile = 0;                  // with --runs: the programs whose grade was in the file
    double working = 0, waiting = 0; // the folder's programs: all their time, and waiting for another's lock
    QList<bool> claimed;             // [k]: program k reported every step done
    QList<int> kept;                 // [k]: the grade it was told was kept (on the server)
};

// Starts the class, sets it going at once, and collects what each program reported.
ClassRun runPrograms(Options o, const QString &self)
{
    QTemporaryDir results;
    o.results = results.path();
    OtherProgram other(o, QDir(o.folder).filePath(QStringLiteral("users.ini")));
    const QList<QProcess *> programs = startClass(o, self);
    if (!o.startWhen.isEmpty()) {
        std::puts("class ready");
        std::fflush(stdout);
        while (!QFileInfo::exists(o.startWhen))
            QThread::msleep(10);
    }
    QElapsedTimer wall;
    wall.start();
    other.started();
    // All at once: QProcess holds written bytes until asked to pass them on.
    for (QProcess *p : programs) {
        p->write("g");
        p->waitForBytesWritten(1000);
    }
    for (QProcess *p : programs)
        p->closeWriteChannel();

    // Every program's output read while they all run: under Wine the output of
    // one that ended while another was waited for alone was lost.
    QList<QByteArray> outputs(o.processes), errorOutputs(o.processes);
    for (bool running = true; running && wall.elapsed() < 600000;) {
        running = false;
        for (qsizetype k = 0; k < programs.size(); ++k) {
            QProcess *p = programs[k];
            if (p->state() != QProcess::NotRunning)
                p->waitForFinished(10);
            outputs[k] += p->readAllStandardOutput();
            errorOutputs[k] += p->readAllStandardError();
            running = running || p->state() != QProcess::NotRunning;
        }
    }
    ClassRun run;
    run.claimed = QList<bool>(o.processes + 1, false);
    run.kept = QList<int>(o.processes + 1, 0);
    for (int k = 1; k <= o.processes; ++k) {
        QProcess *p = programs[k - 1];
        QByteArray output = outputs[k - 1].trimmed();
        QFile left(QDir(o.results).filePath(QString::number(k)));
        if (!output.startsWith("done") && left.open(QIODevice::ReadOnly)) {
            output = left.readAll().trimmed();
            std::fprintf(stderr, "program %d: its output lost on the way, its results file read\n", k);
        }
        const QList<QByteArray> words = output.split(' ');
        const QByteArray &errors = errorOutputs[k - 1];
        if (!errors.isEmpty())
            std::fprintf(stderr, "%s", errors.constData());
        if (words.size() < 4 || words[0] != "done")
            std::fprintf(stderr, "program %d: no answer (%s, exit code %d): %s\n", k,
                         p->state() == QProcess::NotRunning ? "ended" : "still running", p->exitCode(),
                         output.constData());
        if (words.size() >= 4 && words[0] == "done") {
            run.registered += words[1].toInt();
            run.steps += words[2].toInt();
            run.claimed[k] = words[1].toInt() == 1 && words[2].toInt() == kSaves;
            run.slowest = qMax(run.slowest, words[3].toDouble());
            if (o.onServer) {
                run.kept[k] = words.value(4).toInt();
            } else {
                run.working += words[3].toDouble();
                run.waiting += words.value(4).toDouble();
                run.slowestRegistration = qMax(run.slowestRegistration, words.value(5).toDouble());
                if (o.runs && words.value(5).toDouble() >= 0) {
                    ++run.inFile;
                    run.lastInFile = qMax(run.lastInFile, words.value(5).toDouble());
                }
            }
        }
        delete p;
    }
    std::printf("all programs done %.2f s after the start\n", wall.nsecsElapsed() / 1e9);
    other.letGo();
    if (!o.onServer) {
        // Where the programs' time went: waiting for another's lock, or their own
        // work (reading, writing, syncing, taking the lock).
        std::printf("programs' time %.2f s: %.2f s waiting for the lock, %.2f s their own work\n", run.working,
                    run.waiting, run.working - run.waiting);
        if (!o.runs)
            std::printf("slowest registration's answer %.2f s\n", run.slowestRegistration);
    }
    return run;
}

#ifdef LARENDO_WITH_SERVER
// The same class against the server; a student is whole when the
// administrator's sheet keeps the grade the program was told and the test log
// has a line for each run. Gives the failed.
int runServerClass(Options o, const QString &self)
{
    o.onServer = true;
    o.prefix += QStringLiteral("-%1-").arg(QRandomGenerator::global()->bounded(1000000)); // a class of new names
    const ClassRun server = runPrograms(o, self);
    QMap<QString, int> sheet;
    QMap<QString, int> logged;
    try {
        larendo::server::ClassServer teacher(o.server);
        for (const larendo::admin::GradeRow &row : teacher.gradeSheet(o.adminPassword, {1}).rows)
            sheet.insert(row.name, row.grades.value(0));
        for (const QString &line : teacher.testLogLines(o.adminPassword))
            ++logged[line.section(QStringLiteral(" | "), 0, 0)];
    } catch (const larendo::platform::PlatformError &e) {
        std::fprintf(stderr, "grade sheet: %s\n", e.what());
    }
    int failed = 0, lost = 0;
    for (int k = 1; k <= o.processes; ++k) {
        const QString name = o.prefix + QString::number(k);
        const bool whole = server.claimed[k] && sheet.value(name, -1) == server.kept[k] && logged.value(name) == kSaves;
        if (!whole)
            std::fprintf(stderr, "%s: not found whole afterwards\n", qPrintable(name));
        failed += whole ? 0 : 1;
        lost += server.claimed[k] && !whole ? 1 : 0;
    }
    std::printf("server classroom: %d of %d registered, %d of %d runs, %d failed, %d lost, slowest %.2f s\n",
                server.registered, o.processes, server.steps, kSaves * o.processes, failed, lost, server.slowest);
    return failed;
}
#endif

int runClass(Options o, const QString &self)
{
    std::unique_ptr<QTemporaryDir> temp;
    if (o.folder.isEmpty()) {
        temp = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/classroom-XXXXXX"));
        temp->setAutoRemove(false);
        o.folder = temp->path();
    }
    seed(o.folder, o.seed);
    std::printf("folder %s\n", qPrintable(o.folder));
    if (o.kills > 0)
        return runKillTest(o, self);
    if (o.runs) {
        prepareRuns(o);
        const ClassRun runs = runPrograms(o, self);
        std::printf("runs: %d of %d graded in the file, slowest answer %.2f s after finishing, last grade in the "
                    "file %.2f s after the start\n",
                    runs.inFile, o.processes, runs.slowest, runs.lastInFile);
        return runs.inFile == o.processes ? 0 : 1;
    }

    const ClassRun folder = runPrograms(o, self);
    QDir::setCurrent(o.folder);
    const QList<QByteArray> list = loadUserList(here());
    int failed = 0, lost = 0;
    for (int k = 1; k <= o.processes; ++k) {
        const bool whole = folder.claimed[k] && verified(studentName(o, k), list);
        if (!whole)
            std::fprintf(stderr, "%s: not found whole afterwards\n", studentName(o, k).constData());
        failed += whole ? 0 : 1;
        lost += folder.claimed[k] && !whole ? 1 : 0;
    }
    std::printf("classroom: %d of %d registered, %d of %d saves, %d failed, %d lost, slowest %.2f s\n",
                folder.registered, o.processes, folder.steps, kSaves * o.processes, failed, lost, folder.slowest);
    if (o.server.isEmpty())
        return failed == 0 ? 0 : 1;
#ifdef LARENDO_WITH_SERVER
    return failed + runServerClass(o, self) == 0 ? 0 : 1;
#else
    std::puts("server classroom: this build has no class server");
    return 1;
#endif
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options o = parse(app.arguments());
    if (o.child > 0)
        return o.runs ? runTestChild(o) : runChild(o);
    return runClass(o, QCoreApplication::applicationFilePath());
}
