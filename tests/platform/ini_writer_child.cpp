// A writer for the tests that stop or kill one:
//   ini_writer_child <file>
//       rewrites one large INI value for ever, so a test can kill it mid-write;
//   ini_writer_child hold <file> <section> [host]
//       under the file's lock reads the file, prints "read", waits for a line
//       on its input (the test freezes it there), then adds <section> and
//       prints "attempts N": how many times its change ran. With host its
//       lock names that computer, as a program elsewhere on the share would.
#include "platform/error.h"
#include "platform/filelock.h"
#include "platform/inifile.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace larendo::platform;

namespace {

int hold(const QString &file, const QByteArray &section, const QByteArray &host)
{
    setLockHostName(host);
    int attempts = 0;
    FileMemory memory;
    try {
        withFileLock(file, memory, [&](FileChange &change) {
            QByteArray content = readIniFile(change, file);
            if (++attempts == 1) {
                std::puts("read");
                std::fflush(stdout);
                char line[16];
                if (!std::fgets(line, sizeof line, stdin))
                    std::exit(3);
            }
            iniSetValue(content, section, "v", "1");
            replaceIniFile(change, file, content);
        });
    } catch (const PlatformError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("attempts %d\n", attempts);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "hold") == 0) {
        QCoreApplication app(argc, argv);
        return hold(QString::fromLocal8Bit(argv[2]), argv[3], argc >= 5 ? QByteArray(argv[4]) : QByteArray());
    }
    if (argc < 2)
        return 2;
    const QString file = QString::fromLocal8Bit(argv[1]);
    for (long i = 0;; ++i) {
        writeIniValue(file, "s", "v", QByteArray(1 << 20, i % 2 ? 'b' : 'a'));
        if (i == 0) {
            std::puts("written");
            std::fflush(stdout);
        }
    }
}
