#include "servercommands.h"

#include "connection.h"
#include "folderimport.h"
#include "setup.h"

#include "platform/error.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace larendo::server {

namespace {

// Text for the terminal: UTF-8 on Windows, whose console is switched to it
// (its own code page is neither the program's nor Windows-1251), the
// locale's encoding elsewhere.
QByteArray terminalText(const QString &text)
{
#ifdef Q_OS_WIN
    return text.toUtf8();
#else
    return text.toLocal8Bit();
#endif
}

void say(const QString &text) { std::fputs(terminalText(text + u'\n').constData(), stdout); }
void complain(const QString &text)
{
    std::fputs(terminalText(QStringLiteral("larendo: ") + text + u'\n').constData(), stderr);
}

// A line typed on the terminal, or read from standard input when there is none.
QString readLine()
{
#ifdef Q_OS_WIN
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(input, &mode)) {
        wchar_t buffer[512];
        DWORD read = 0;
        if (!ReadConsoleW(input, buffer, 511, &read, nullptr))
            return {};
        return QString::fromWCharArray(buffer, int(read)).remove(u'\r').remove(u'\n');
    }
    std::string line;
    std::getline(std::cin, line);
    return QString::fromUtf8(line).remove(u'\r');
#else
    std::string line;
    std::getline(std::cin, line);
    return QString::fromLocal8Bit(line).remove(u'\r');
#endif
}

// Turns the terminal's echo off while a password is typed, and back on.
class NoEcho {
public:
    NoEcho()
    {
#ifdef Q_OS_WIN
        input_ = GetStdHandle(STD_INPUT_HANDLE);
        active_ = GetConsoleMode(input_, &mode_) && SetConsoleMode(input_, mode_ & ~DWORD(ENABLE_ECHO_INPUT));
#else
        active_ = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &mode_) == 0;
        if (active_) {
            termios quiet = mode_;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        }
#endif
    }
    ~NoEcho()
    {
        if (!active_)
            return;
#ifdef Q_OS_WIN
        SetConsoleMode(input_, mode_);
#else
        tcsetattr(STDIN_FILENO, TCSANOW, &mode_);
#endif
        std::fputs("\n", stderr);
    }

private:
    bool active_ = false;
#ifdef Q_OS_WIN
    HANDLE input_ = nullptr;
    DWORD mode_ = 0;
#else
    termios mode_{};
#endif
};

// The password from the environment variable, or as typed on the terminal
// (a line of standard input when there is no terminal).
QString password(const char *variable, const QString &prompt)
{
    const QString fromEnvironment = qEnvironmentVariable(variable);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    std::fputs(
        terminalText(prompt + QStringLiteral(" (или задайте %1): ").arg(QString::fromLatin1(variable))).constData(),
        stderr);
    QString typed;
    {
        const NoEcho quiet;
        typed = readLine();
    }
    if (typed.isEmpty())
        platform::raise(QStringLiteral("пароль не задан"));
    return typed;
}

// The administrator's password on the server: a new one. The bundled 12345
// and the folder's own, which anyone who reads the folder's files can
// decode, are refused.
QString newAdminPassword(const FolderContent &content)
{
    const QString typed = password("LARENDO_ADMIN_PASSWORD", QStringLiteral("Новый пароль администратора на сервере"));
    if (typed == u"12345")
        platform::raise(
            QStringLiteral("пароль администратора 12345 — тот, с которым поставляется курс: задайте другой"));
    if (typed == content.adminPassword)
        platform::raise(QStringLiteral("пароль администратора совпадает с паролем из папки курса, который может "
                                       "прочитать любой, кто видит её файлы: задайте другой"));
    return typed;
}

int init(const QString &conninfo, const QString &folder)
{
    Connection connection(conninfo);
    if (isInitialised(connection)) {
        say(QStringLiteral("База уже подготовлена для Ларендо: ничего не изменено."));
        return 0;
    }
    const FolderContent content = readCourseFolder(folder);
    const InitReport report =
        initialise(connection, content, {newAdminPassword(content), qEnvironmentVariable("LARENDO_TIME_ZONE")});
    say(QStringLiteral("Курс из папки %1 перенесён на сервер.").arg(QDir::toNativeSeparators(folder)));
    for (const QString &line : report.lines)
        say(QStringLiteral("  ") + line);
    // The set-up gives the server no cause for any; one that came is the technician's to read.
    for (const QString &notice : connection.notices())
        complain(QStringLiteral("сервер сообщил: ") + notice);
    return 0;
}

int exportTo(const QString &conninfo, const QString &folder)
{
    Connection connection(conninfo);
    if (!isInitialised(connection))
        platform::raise(QStringLiteral("в базе нет данных Ларендо: сначала --server-init"));
    const FolderContent content = readServer(connection);
    const QString common =
        password("LARENDO_EXPORT_PASSWORD", QStringLiteral("Пароль, который получат все пользователи и администратор"));
    writeCourseFolder(folder, content, common);
    say(QStringLiteral("Данные сервера записаны в папку %1:").arg(QDir::toNativeSeparators(folder)));
    say(QStringLiteral("  Пользователей: %1; строк журнала тестов: %2; строк файла ответов: %3; тестов: %4")
            .arg(content.users.size())
            .arg(content.logLines.size())
            .arg(content.answersLines.size())
            .arg(content.tests.size()));
    for (const QString &note : content.notes)
        say(QStringLiteral("  ") + note);
    say(QStringLiteral("Пароли на сервере хранятся только в виде хэшей и восстановлены быть не могут: "
                       "у каждого пользователя и у администратора теперь один и тот же заданный пароль."));
    return 0;
}

} // namespace

std::optional<int> runServerCommand(const QStringList &arguments)
{
    const QString command = arguments.value(0);
    if (command != u"--server-init" && command != u"--server-export")
        return std::nullopt;
    if (arguments.size() != 3) {
        complain(QStringLiteral("использование: larendo %1 СТРОКА_ПОДКЛЮЧЕНИЯ ПАПКА").arg(command));
        return 2;
    }
#ifdef Q_OS_WIN
    SetConsoleOutputCP(CP_UTF8);
#endif
    try {
        const QString folder = QFileInfo(arguments[2]).absoluteFilePath();
        return command == u"--server-init" ? init(arguments[1], folder) : exportTo(arguments[1], folder);
    } catch (const platform::PlatformError &e) {
        complain(e.message());
        return 1;
    }
}

} // namespace larendo::server
