#include "servercommands.h"

#include "connection.h"
#include "folderimport.h"
#include "setup.h"

#include "platform/error.h"
#include "platform/system.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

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
    bool hidden = false;
    {
        const platform::HiddenTyping quiet;
        hidden = quiet.active();
        typed = platform::readTypedLine();
    }
    if (hidden)
        std::fputs("\n", stderr); // the line end the terminal did not show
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
    // The server keeps only hashes: a password it no longer holds as the folder had it is given anew.
    QStringList given;
    if (!content.adminPasswordKept)
        given << QStringLiteral("администратор %1").arg(content.adminLogin);
    int kept = 0;
    for (const FolderUser &user : content.users) {
        if (user.passwordKept)
            ++kept;
        else
            given << user.name;
    }
    const QString common =
        given.isEmpty()
            ? QString()
            : password("LARENDO_EXPORT_PASSWORD", QStringLiteral("Пароль для тех, чей прежний пароль не восстановить"));
    writeCourseFolder(folder, content, common);
    say(QStringLiteral("Данные сервера записаны в папку %1:").arg(QDir::toNativeSeparators(folder)));
    say(QStringLiteral("  Пользователей: %1; строк журнала тестов: %2; строк файла ответов: %3; тестов: %4")
            .arg(content.users.size())
            .arg(content.logLines.size())
            .arg(content.answersLines.size())
            .arg(content.tests.size()));
    if (content.originals.isEmpty())
        say(QStringLiteral("  Файлов папки, сохранённых при переносе, на сервере нет: файлы записаны заново."));
    for (const QString &note : content.notes)
        say(QStringLiteral("  Не перенесено: %1").arg(note));
    if (kept > 0)
        say(QStringLiteral("  Прежний пароль сохранён у пользователей: %1.").arg(kept));
    if (!given.isEmpty())
        say(QStringLiteral("  Пароли на сервере хранятся только в виде хэшей; заданный пароль получили: %1.")
                .arg(given.join(QStringLiteral(", "))));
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
    platform::switchConsoleToUtf8();
    try {
        const QString folder = QFileInfo(arguments[2]).absoluteFilePath();
        return command == u"--server-init" ? init(arguments[1], folder) : exportTo(arguments[1], folder);
    } catch (const platform::PlatformError &e) {
        complain(e.message());
        return 1;
    }
}

} // namespace larendo::server
