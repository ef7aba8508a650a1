// The store against its physical floors on a users.ini of 10,000 users:
// reading the file's bytes, and one crash-safe replacement of that size.
// inih, a parser that reads the whole file, runs beside it as the peer.
#include "access/cipher.h"
#include "access/userlist.h"
#include "access/userregistry.h"
#include "platform/inifile.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <ini.h>

#include "platform/course.h"
#include <QDir>
#include <cstring>
#include <map>

// The benchmarks work in a course folder made their current directory; one
// course per folder, as the program keeps it (with what it knows of the files).
static larendo::platform::Course here()
{
    // Each folder gets one Course, built by try_emplace the first time that folder is the current
    // directory; later calls return a copy of the stored one.
    static std::map<QString, larendo::platform::Course> courses;
    const QString folder = QDir::currentPath();
    return courses.try_emplace(folder, folder).first->second;
}

namespace {

constexpr int kUsers = 10000;

// The constructor makes the temporary folder current before calling here(), so the registry path
// resolves inside it: 10,000 users of one password and twelve grades each is 130,000 entries,
// written in one call.
struct Course {
    QTemporaryDir dir;
    QString file;
    Course()
    {
        QDir::setCurrent(dir.path());
        file = dir.path() + QStringLiteral("/users.ini");
        QList<larendo::access::EncodedWrite> writes;
        for (int u = 0; u < kUsers; ++u) {
            const QByteArray name = "student" + QByteArray::number(u);
            writes.append({name, "password", "pass" + QByteArray::number(u * 7919)});
            for (int t = 1; t <= 12; ++t)
                writes.append({name, larendo::access::testKey(t), QByteArray::number(t % 6)});
        }
        larendo::access::writeEncodedValues(writes, here().path(QByteArray(larendo::access::kUserRegistryFile)));
    }
};

// Built on the first call and shared by every benchmark, so all of them work on the same folder
// and users.ini.
Course &course()
{
    static Course c;
    return c;
}

// "student9997", third from the end, so a lookup that scans from the top passes nearly every
// section first.
const QByteArray kNearEnd = "student" + QByteArray::number(kUsers - 3);

void RawRead(benchmark::State &state)
{
    const QString file = course().file;
    for (auto _ : state) {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(f.readAll());
    }
    // Set after the loop, from the file's size on disk, so each run reports the bytes it read.
    state.counters["bytes"] = static_cast<double>(QFile(file).size());
}

void RawReplace(benchmark::State &state)
{
    QFile f(course().file);
    f.open(QIODevice::ReadOnly);
    const QByteArray content = f.readAll();
    // The copy goes to copy.ini so users.ini stays as the other benchmarks expect; QSaveFile
    // writes a temporary file and replaces the target only on commit.
    const QString target = course().dir.path() + QStringLiteral("/copy.ini");
    for (auto _ : state) {
        QSaveFile out(target);
        out.open(QIODevice::WriteOnly);
        out.write(content);
        out.commit();
    }
}

void ReadEncodedValueNearEnd(benchmark::State &state)
{
    // Called for its side effect: it builds the folder on first use and makes it current for
    // here().
    course();
    for (auto _ : state)
        benchmark::DoNotOptimize(larendo::access::readEncodedValue(
            kNearEnd, "test12", here().path(QByteArray(larendo::access::kUserRegistryFile))));
}

void WriteEncodedValueNearEnd(benchmark::State &state)
{
    course();
    // Cycles 0 to 5, so consecutive writes store different values.
    int i = 0;
    for (auto _ : state)
        larendo::access::writeEncodedValue(kNearEnd, "test5", QByteArray::number(i++ % 6),
                                           here().path(QByteArray(larendo::access::kUserRegistryFile)));
}

void ScanInMemory(benchmark::State &state)
{
    QFile f(course().file);
    f.open(QIODevice::ReadOnly);
    // The file is read once, outside the loop, so only the lookup in memory is timed.
    const QByteArray content = f.readAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(larendo::platform::iniValue(content, kNearEnd, "test12"));
}

// Times here() with its map lookup and Course copy, plus building the path.
void ResolvePath(benchmark::State &state)
{
    course();
    for (auto _ : state)
        benchmark::DoNotOptimize(here().path(QByteArray(larendo::access::kUserRegistryFile)));
}

struct Wanted {
    const char *section;
    const char *key;
    std::string value;
};

// The handler inih calls for every entry; returning nonzero tells it the entry was accepted, so
// parsing goes on through the whole file even after the match.
int onEntry(void *user, const char *section, const char *name, const char *value)
{
    auto *w = static_cast<Wanted *>(user);
    if (strcasecmp(section, w->section) == 0 && strcasecmp(name, w->key) == 0)
        w->value = value;
    return 1;
}

void InihParseAndFind(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(course().file);
    for (auto _ : state) {
        // Made fresh each iteration so no value found earlier carries over.
        Wanted w{kNearEnd.constData(), "test12", {}};
        ini_parse(path.constData(), onEntry, &w);
        benchmark::DoNotOptimize(w.value);
    }
}

} // namespace

// Benchmarks run in the order registered here.
BENCHMARK(RawRead)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadEncodedValueNearEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(RawReplace)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteEncodedValueNearEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(ResolvePath)->Unit(benchmark::kMillisecond);
BENCHMARK(InihParseAndFind)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
