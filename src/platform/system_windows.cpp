#include "system.h"
#include "system_p.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <io.h>

#include <windows.h>

#include <restartmanager.h>
#include <shlwapi.h>

namespace larendo::platform {

namespace {

bool underWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

} // namespace

// The browser's sandbox has no such rule on Windows.
bool runningAsRoot() { return false; }

bool processRunning(qint64 pid)
{
    if (pid <= 0 || pid > static_cast<qint64>(MAXDWORD))
        return false;
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return ::GetLastError() != ERROR_INVALID_PARAMETER; // "no such process"; anything else: it is there
    DWORD code = 0;
    const bool running = !::GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
    ::CloseHandle(process);
    return running;
}

// Its creation time, in 100-nanosecond steps.
QByteArray processStart(qint64 pid)
{
    if (pid <= 0 || pid > static_cast<qint64>(MAXDWORD))
        return {};
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return {};
    FILETIME created{}, exited{}, kernel{}, user{};
    const bool told = ::GetProcessTimes(process, &created, &exited, &kernel, &user);
    ::CloseHandle(process);
    if (!told)
        return {};
    return QByteArray::number((static_cast<quint64>(created.dwHighDateTime) << 32) | created.dwLowDateTime);
}

namespace {

// Windows counts its starts in the registry (Windows 8 and later).
QByteArray bootCounter()
{
    DWORD value = 0;
    DWORD size = sizeof value;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE,
                       L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management\\PrefetchParameters",
                       L"BootId", RRF_RT_REG_DWORD, nullptr, &value, &size)
        != ERROR_SUCCESS)
        return {};
    return "boot-" + QByteArray::number(static_cast<quint64>(value));
}

// Elsewhere the moment of the start, to ten seconds: the clock and the time
// since the start are read at slightly different moments, and a clock set
// meanwhile moves it. A start judged different only makes a lock of a gone
// program wait out the stale time instead of being taken at once.
QByteArray bootMoment()
{
    const qint64 started = QDateTime::currentMSecsSinceEpoch() - static_cast<qint64>(::GetTickCount64());
    return "started-" + QByteArray::number((started + 5000) / 10000);
}

} // namespace

QByteArray bootId()
{
    static const QByteArray id = [] {
        const QByteArray counter = bootCounter();
        return counter.isEmpty() ? bootMoment() : counter;
    }();
    return id;
}

QByteArray processTableId()
{
    static const QByteArray id = [] {
        // Under Wine every prefix has a Wine server of its own, and with it a
        // process table; the prefix's machine id tells prefixes apart.
        if (!underWine() || bootId().isEmpty())
            return bootId();
        return bootId() + "-wine-" + QSysInfo::machineUniqueId();
    }();
    return id;
}

bool removeSharedFile(const QString &path)
{
    // About a second: a reader holds a file for a moment.
    for (int tries = 0; tries < 500; ++tries) {
        if (QFile::remove(path) || !QFile::exists(path))
            return true;
        QThread::msleep(2);
    }
    return false;
}

namespace {

std::wstring nativePath(const QString &path) { return QDir::toNativeSeparators(path).toStdWString(); }

// FILETIME counts 100-nanosecond steps from 1601.
constexpr qint64 kEpochSteps = 116444736000000000LL;

qint64 nanosecondsOf(const FILETIME &t)
{
    const qint64 steps = static_cast<qint64>((static_cast<quint64>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    return (steps - kEpochSteps) * 100;
}

FILETIME fileTimeOf(qint64 msecsSinceEpoch)
{
    const quint64 steps = static_cast<quint64>(msecsSinceEpoch * 10000 + kEpochSteps);
    return {static_cast<DWORD>(steps), static_cast<DWORD>(steps >> 32)};
}

FileStamp stampOf(DWORD attributes, DWORD sizeHigh, DWORD sizeLow, const FILETIME &written)
{
    FileStamp s;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        s.kind = FileStamp::Link;
    else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        s.kind = FileStamp::Folder;
    else
        s.kind = FileStamp::File;
    s.size = static_cast<qint64>((static_cast<quint64>(sizeHigh) << 32) | sizeLow);
    s.modifiedNs = nanosecondsOf(written);
    return s;
}

} // namespace

FileStamp freshStamp(const QString &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(nativePath(path).c_str(), GetFileExInfoStandard, &data))
        return {};
    return stampOf(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime);
}

// Windows keeps a share's attributes for some seconds whichever way they are asked.
FileStamp cachedStamp(const QString &path) { return freshStamp(path); }

QList<FolderEntry> listFolder(const QString &folder, const QString &prefix)
{
    QList<FolderEntry> entries;
    const std::wstring pattern = nativePath(folder + u'/' + prefix + u'*');
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return entries;
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        if (name.startsWith(prefix)) // the pattern also matches short names and ignores case
            entries.append({name, stampOf(found.dwFileAttributes, found.nFileSizeHigh, found.nFileSizeLow,
                                          found.ftLastWriteTime)});
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return entries;
}

bool setModifiedTime(const QString &path, qint64 msecsSinceEpoch)
{
    const HANDLE file = ::CreateFileW(nativePath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const FILETIME written = fileTimeOf(msecsSinceEpoch);
    const bool set = ::SetFileTime(file, nullptr, nullptr, &written);
    ::CloseHandle(file);
    return set;
}

namespace {

// Opened shared for removal too, so that a rename over the file by another
// program goes through while this one reads it; r.stamp as opened. On failure
// INVALID_HANDLE_VALUE, and r says why.
HANDLE openSharedForReading(const std::wstring &name, SharedRead &r)
{
    const HANDLE file =
        ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        r.status = error == ERROR_FILE_NOT_FOUND ? SharedRead::Missing : SharedRead::Unreadable;
        r.reason = qt_error_string(static_cast<int>(error));
        return file;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info)) {
        ::CloseHandle(file);
        r.status = SharedRead::NotRegular;
        return INVALID_HANDLE_VALUE;
    }
    r.stamp = stampOf(info.dwFileAttributes, info.nFileSizeHigh, info.nFileSizeLow, info.ftLastWriteTime);
    return file;
}

} // namespace

SharedRead readSharedFile(const QString &path, qint64 limit)
{
    SharedRead r;
    const std::wstring name = nativePath(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            r.status = SharedRead::Unreadable;
            r.reason = qt_error_string(static_cast<int>(error));
        }
        return r;
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        r.status = SharedRead::NotRegular;
        return r;
    }
    const HANDLE file = openSharedForReading(name, r);
    if (file == INVALID_HANDLE_VALUE)
        return r;
    if (r.stamp.size > limit) {
        ::CloseHandle(file);
        r.status = SharedRead::TooLarge;
        return r;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY);
    if (fd < 0) {
        ::CloseHandle(file);
        r.status = SharedRead::Unreadable;
        r.reason = qt_error_string(errno);
        return r;
    }
    readOpenFile(fd, limit, r);
    return r;
}

// Windows has no modes or groups to keep, nor sticky folders.
void adoptNewFileMode(int, const QString &) {}
void adoptReplacedMode(int, const QString &) {}
bool renameRefusedInStickyFolder(const QString &) { return false; }

// What is appended is left to the system to write out.
bool syncWritten(int) { return true; }

Replacement replaceThroughTemporary(const QString &fullPath, const QByteArray &content,
                                    const std::function<void()> &beforeRename)
{
    return replaceWithSaveFile(fullPath, content, beforeRename);
}
void syncFolderOf(const QString &) {}

SharedRead readSharedRange(const QString &path, qint64 offset, qint64 length)
{
    SharedRead r;
    const HANDLE file = openSharedForReading(nativePath(path), r);
    if (file == INVALID_HANDLE_VALUE)
        return r;
    LARGE_INTEGER at{};
    at.QuadPart = offset;
    QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
    qsizetype done = 0;
    bool read = ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
    while (read && done < bytes.size()) {
        DWORD n = 0;
        read = ::ReadFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n, nullptr);
        if (n == 0)
            break;
        done += n;
    }
    const DWORD error = read ? 0 : ::GetLastError();
    ::CloseHandle(file);
    if (!read) {
        r.status = SharedRead::Unreadable;
        r.reason = qt_error_string(static_cast<int>(error));
        return r;
    }
    bytes.truncate(done);
    r.status = SharedRead::Ok;
    r.bytes = std::move(bytes);
    return r;
}

InPlace writeInPlace(const QString &fullPath, qint64 offset, QByteArrayView bytes, qint64 size,
                     const std::function<void()> &opened)
{
    // A reader that does not share writing (a spreadsheet program, a backup)
    // refuses this open with a sharing violation.
    const HANDLE file = ::CreateFileW(nativePath(fullPath).c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? InPlace::HeldOpen
                                                                                 : InPlace::NotOpened;
    }
    if (opened) {
        try {
            opened();
        } catch (...) {
            ::CloseHandle(file);
            throw;
        }
    }
    LARGE_INTEGER at{};
    at.QuadPart = offset;
    bool written = ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
    // One write as a rule: a reader of another program sees the bytes before it or after it.
    for (qsizetype done = 0; written && done < bytes.size();) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<qsizetype>(bytes.size() - done, 64 << 20));
        written = ::WriteFile(file, bytes.data() + done, chunk, &n, nullptr) && n > 0;
        if (!written && done == 0 && ::GetLastError() == ERROR_LOCK_VIOLATION) {
            ::CloseHandle(file); // another program locked the bytes: none was written
            return InPlace::HeldOpen;
        }
        done += n;
    }
    if (written && size >= 0) {
        LARGE_INTEGER end{};
        end.QuadPart = size;
        written = ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
    }
    if (written) {
        const FILETIME now = fileTimeOf(QDateTime::currentMSecsSinceEpoch()); // as a replacement's, see system.h
        (void)::SetFileTime(file, nullptr, nullptr, &now);
        written = ::FlushFileBuffers(file);
    }
    const bool closed = ::CloseHandle(file);
    return closed && written ? InPlace::Written : InPlace::Failed;
}

bool heldOpenElsewhere(const QString &path)
{
    // An open that shares nothing is refused for a sharing violation while
    // any other handle reads or writes the file; missing rights give "access
    // denied" instead.
    const HANDLE file = ::CreateFileW(nativePath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        ::CloseHandle(file);
        return false;
    }
    return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

QStringList programsHoldingOpen(const QString &path)
{
    QStringList names;
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (::RmStartSession(&session, 0, key) != ERROR_SUCCESS)
        return names;
    const std::wstring name = nativePath(QFileInfo(path).absoluteFilePath());
    LPCWSTR files[] = {name.c_str()};
    QList<RM_PROCESS_INFO> found;
    if (::RmRegisterResources(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
        // The list may grow between the two calls: asked again then.
        for (int tries = 0; tries < 3; ++tries) {
            UINT needed = 0, count = static_cast<UINT>(found.size());
            DWORD reasons = 0;
            const DWORD result = ::RmGetList(session, &needed, &count, found.data(), &reasons);
            if (result == ERROR_SUCCESS) {
                found.resize(count);
                break;
            }
            found.clear();
            if (result != ERROR_MORE_DATA)
                break;
            found.resize(needed);
        }
    }
    ::RmEndSession(session);
    const DWORD self = ::GetCurrentProcessId();
    for (const RM_PROCESS_INFO &p : std::as_const(found)) {
        if (p.Process.dwProcessId == self)
            continue;
        names.append(QStringLiteral("«%1» (процесс %2)")
                         .arg(QString::fromWCharArray(p.strAppName), QString::number(p.Process.dwProcessId)));
    }
    return names;
}

bool openFilesBlockRenames(const QString &) { return true; }

namespace {

// Wine hands a file of a type Windows has no program for to Linux
// (winebrowser, then the desktop's opener), which says nothing when it has
// none either: whether a Linux program declares the type, from the desktop's
// lists on drive Z:.
bool linuxHasProgramFor(const QString &path)
{
    const QString type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    const QString home = qEnvironmentVariable("HOME");
    const QStringList lists{QStringLiteral("Z:/usr/share/applications/mimeinfo.cache"),
                            QStringLiteral("Z:/usr/local/share/applications/mimeinfo.cache"),
                            QStringLiteral("Z:") + home + QStringLiteral("/.local/share/applications/mimeinfo.cache")};
    const QByteArray key = type.toUtf8() + '=';
    for (const QString &list : lists) {
        QFile file(list);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith(key) && line.trimmed().size() > key.size())
                return true;
        }
    }
    return false;
}

} // namespace

bool hasProgramToOpen(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return true; // Windows asks which program; nothing to look up
    const std::wstring extension = (u'.' + suffix).toStdWString();
    wchar_t program[MAX_PATH + 1] = {};
    DWORD size = MAX_PATH;
    if (::AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN, ASSOCSTR_EXECUTABLE, extension.c_str(), L"open", program, &size)
        != S_OK)
        return false;
    if (underWine()
        && QString::fromWCharArray(program).endsWith(QStringLiteral("winebrowser.exe"), Qt::CaseInsensitive))
        return linuxHasProgramFor(path);
    return true;
}

struct HiddenTyping::Saved {
    HANDLE input;
    DWORD mode;
};

HiddenTyping::HiddenTyping()
{
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (::GetConsoleMode(input, &mode) && ::SetConsoleMode(input, mode & ~DWORD(ENABLE_ECHO_INPUT)))
        saved_ = std::make_unique<Saved>(Saved{input, mode});
}

HiddenTyping::~HiddenTyping()
{
    if (saved_)
        ::SetConsoleMode(saved_->input, saved_->mode);
}

// The console is read as UTF-16: a line in any language, whatever its code page.
QString readTypedLine()
{
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (::GetConsoleMode(input, &mode)) {
        wchar_t buffer[512];
        DWORD read = 0;
        if (!::ReadConsoleW(input, buffer, 511, &read, nullptr))
            return {};
        return QString::fromWCharArray(buffer, int(read)).remove(u'\r').remove(u'\n');
    }
    std::string line;
    std::getline(std::cin, line);
    return QString::fromUtf8(line).remove(u'\r');
}

void switchConsoleToUtf8() { ::SetConsoleOutputCP(CP_UTF8); }

} // namespace larendo::platform
