/*
 * Checks what the settings view is about to save. checkSettings first compares the two password
 * entries. It then requires the login, the repeated password and the log path each to turn into
 * one-line Windows-1251 text. Only after both checks pass does it fill the bytes to write.
 * logPathProblem is separate: it judges, from the file system alone, whether the log path resolved
 * against the course could be appended to, and returns a message naming the full path or nothing.
 */
#include "settingscheck.h"

#include "platform/codec.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>

namespace larendo::admin {

namespace {

// True when the text survives the trip into the file and back: every
// character has a Windows-1251 byte and none would end the line early.
bool storable(const QString &text)
{
    return platform::isAnsiEncodable(text) && !text.contains(u'\r') && !text.contains(u'\n')
           && !text.contains(QChar(u'\0'));
}

} // namespace

SettingsVerdict checkSettings(const SettingsFields &fields)
{
    SettingsVerdict verdict;
    // The password comparison runs before any field is checked for storability, so a mismatch is
    // reported even when a field also holds an unstorable character.
    if (fields.password != fields.repeated) {
        verdict.check = SettingsCheck::PasswordsDiffer;
        verdict.message = QStringLiteral("Проверьте пароль!");
        return verdict;
    }
    // The repeated entry stands for the password here and in the saved settings; by this point
    // both entries are equal. The array's order decides which field the message names when several
    // fail: the first failing one, login before password before log path.
    const std::pair<const QString *, const char *> named[] = {
        {&fields.login, "Логин администратора"},
        {&fields.repeated, "Пароль администратора"},
        {&fields.testLogPath, "Имя файла отчета"},
    };
    for (const auto &[text, name] : named) {
        if (!storable(*text)) {
            verdict.check = SettingsCheck::Unstorable;
            verdict.message = QStringLiteral("Поле «%1» содержит символ, который нельзя сохранить "
                                             "в файле настроек. Исправьте это поле.")
                                  .arg(QString::fromUtf8(name));
            return verdict;
        }
    }
    // Settings are filled only on this path; on either early return they keep their default value,
    // so a caller must look at check first.
    verdict.settings = {platform::toAnsi(fields.login), platform::toAnsi(fields.repeated),
                        platform::toAnsi(fields.testLogPath)};
    return verdict;
}

QString logPathProblem(const platform::Course &course, const QByteArray &testLogPath)
{
    const QString path = QDir::toNativeSeparators(course.path(testLogPath));
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    QString reason;
    // The first reason that applies wins. An empty path counts as a folder, and a missing folder
    // is reported before any question of writability. Writability is asked of the file when it
    // exists, otherwise of the folder that would have to create it.
    if (testLogPath.isEmpty() || file.isDir())
        reason = QStringLiteral("это папка, а не файл");
    else if (!folder.isDir())
        reason = QStringLiteral("папка \"%1\" не существует").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    else if (file.exists() && !file.isWritable())
        reason = QStringLiteral("в файл нельзя записывать");
    else if (!file.exists() && !folder.isWritable())
        reason =
            QStringLiteral("в папку \"%1\" нельзя записывать").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    if (reason.isEmpty())
        return {};
    return QStringLiteral("Журнал тестов \"%1\" не удастся записать: %2. Результаты тестов не попадут в журнал.")
        .arg(path, reason);
}

} // namespace larendo::admin
