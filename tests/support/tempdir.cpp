/*
 * Gives each test its own temporary folder and reads and writes files relative to it. Also
 * provides small helpers for platform error messages, fixture files and gtest printing of Qt
 * types.
 */
#include "support/tempdir.h"

#include "platform/codec.h"
#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

QString scratchTemplate()
{
    // The root is chosen once per process. It is /dev/shm only when that is a writable tmpfs with
    // at least 1 GiB (1 << 30 bytes) free, and the system temp folder otherwise.
    static const QString root = [] {
#ifdef Q_OS_LINUX
        const QString memory = QStringLiteral("/dev/shm");
        const QStorageInfo storage(memory);
        if (storage.isValid() && storage.fileSystemType() == "tmpfs" && storage.bytesAvailable() >= (qint64(1) << 30)
            && QFileInfo(memory).isWritable())
            return memory;
#endif
        return QDir::tempPath();
    }();
    // QTemporaryDir replaces the XXXXXX with a name of its own.
    return root + QStringLiteral("/larendo-test-XXXXXX");
}

void InTempDir::SetUp() { ASSERT_TRUE(temp_.isValid()); }

void InTempDir::TearDown() {}

void InTempDir::writeFile(const QString &relative, const QByteArray &bytes) const
{
    const QString full = path(relative);
    // Makes the parent folders, so "data/info/tumb.db" first creates data/info.
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray InTempDir::readFile(const QString &relative) const
{
    QFile file(path(relative));
    // A missing or unreadable file reads as empty, just like an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

QByteArray ansi(const char *utf8) { return larendo::platform::toAnsi(QString::fromUtf8(utf8)); }

QString messageOf(const std::function<void()> &f)
{
    // Only PlatformError is caught; any other exception passes on to the caller.
    try {
        f();
    } catch (const larendo::platform::PlatformError &e) {
        return e.message();
    }
    return {};
}

QByteArray fixture(const QString &name)
{
    // If LARENDO_FIXTURES is unset, the path becomes "/" plus the name. A file that cannot be
    // opened gives empty bytes.
    QFile file(qEnvironmentVariable("LARENDO_FIXTURES") + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << ::testing::PrintToString(std::string(bytes.constData(), size_t(bytes.size())));
}

void PrintTo(const QUrl &url, std::ostream *out) { PrintTo(url.toString(), out); }
