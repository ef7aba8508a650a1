/*
 * Answers --version and --help without starting the program: informationRequested scans the
 * arguments in order and returns the text for the first such option it meets.
 */
#include "commandline.h"

#ifndef LARENDO_VERSION
// Without a build-time LARENDO_VERSION the version reads "0".
#define LARENDO_VERSION "0"
#endif

namespace larendo::platform {

QString programVersion() { return QStringLiteral(LARENDO_VERSION); }

std::optional<QString> informationRequested(const QStringList &arguments)
{
    // The first match wins and its position does not matter: "folder --help --version" gives the
    // help text.
    for (const QString &argument : arguments) {
        if (argument == u"--version")
            return QStringLiteral("larendo %1\n").arg(programVersion());
        if (argument == u"--help" || argument == u"-h")
            return QStringLiteral(
                "Использование: larendo [ПАПКА_КУРСА]\n"
                "Электронное учебное издание «Ларендо»: лекции, практические занятия и тесты с оценками.\n"
                "\n"
                "ПАПКА_КУРСА — папка курса (в ней есть папка data), в которой работает программа.\n"
                "Без неё папку курса называет строка course=<полный путь> в файле настроек\n"
                "~/.config/larendo/larendo.conf, а если её там нет — в /etc/xdg/larendo/larendo.conf\n"
                "(так техник один раз указывает общую папку класса для всех учётных записей).\n"
                "Без настройки программа работает в текущей папке, если это папка курса, иначе —\n"
                "в собственной копии прилагаемого курса ~/.local/share/larendo/course.\n"
                "\n"
                "  -h, --help                 показать эту справку и выйти\n"
                "      --version              показать версию программы и выйти\n"
                "      --server АДРЕС         хранить пользователей, оценки и журнал на сервере класса\n"
                "                             (адрес шлюза https://ИМЯ:ПОРТ/#sha256=…, как его печатает\n"
                "                             larendo-server; то же задаёт строка server=АДРЕС в файле\n"
                "                             настроек); лекции берутся из папки курса\n"
                "На машине сервера (ПОДКЛЮЧЕНИЕ — строка подключения PostgreSQL владельца базы):\n"
                "      --server-init ПОДКЛЮЧЕНИЕ ПАПКА_КУРСА    создать базу сервера класса из папки курса\n"
                "      --server-export ПОДКЛЮЧЕНИЕ ПАПКА_КУРСА  выгрузить данные сервера в папку курса\n");
    }
    // Nothing means neither option was given and the caller goes on to start.
    return std::nullopt;
}

} // namespace larendo::platform
