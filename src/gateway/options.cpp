/*
 * Turns the program's arguments into Options. parseOptions reads the arguments in pairs, each
 * option followed by its value, and a later repeat overrides an earlier one; numbers go through
 * positive and the listen address through splitHostPort. After --make-certificate DIR every
 * further argument except --help is taken as a name for the certificate, and the four serving
 * options are no longer required. Any failure returns nullopt with the message followed by the
 * usage text.
 */
#include "options.h"

#include <charconv>

namespace larendo::gateway {

namespace {

const char *const kUsage = "Использование:\n"
                           "  larendo-server --database CONNINFO --listen HOST:PORT --certificate FILE --key FILE\n"
                           "                 [--public-name NAME] [--pool N] [--connections-per-address N]\n"
                           "                 [--requests-per-second N] [--request-burst N]\n"
                           "                 [--statement-timeout MS] [--pool-wait MS] [--sweep-every S]\n"
                           "  larendo-server --make-certificate DIR [NAME...]\n"
                           "\n"
                           "Шлюз класса: принимает запросы компьютеров класса по HTTPS и передаёт их базе данных.\n"
                           "Первая строка вывода, server=https://…/#sha256=…, — то, что указывают компьютерам класса.\n"
                           "Пароль роли базы данных, если его нет в CONNINFO, берётся из LARENDO_DATABASE_PASSWORD\n"
                           "или из файла паролей libpq.\n"
                           "--make-certificate создаёт в DIR ключ larendo-server.key и самоподписанный сертификат\n"
                           "larendo-server.crt на 10 лет (имя компьютера и NAME... в нём) и печатает его отпечаток.\n";

// The whole text must be an int above zero: "12" passes; "12s", "0", "-3", "+5" and a value past
// int's range fail, the last because from_chars reports it out of range.
bool positive(const std::string &text, int &value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0;
}

} // namespace

bool splitHostPort(const std::string &text, std::string &host, int &port)
{
    // The last colon separates the port, so the colons of a bracketed IPv6 address stay in the
    // host: "[::1]:8443" gives host "::1" and port 8443.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos)
        return false;
    host = text.substr(0, colon);
    // Brackets are stripped only when both are present; an unbracketed host holding a colon, as in
    // "::1:8443", is refused because its port cannot be told apart.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    else if (host.find(':') != std::string::npos)
        return false; // an IPv6 address goes in brackets
    const std::string digits = text.substr(colon + 1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // Port 0 passes. An empty host, as from ":8443" or "[]:8443", fails, and so does an empty or
    // partly numeric port. host is already written when false is returned.
    return !host.empty() && !digits.empty() && error == std::errc() && end == digits.data() + digits.size() && port >= 0
           && port <= 65535;
}

std::optional<Options> parseOptions(const std::vector<std::string> &args, std::string &message, bool &help)
{
    Options options;
    help = false;
    const auto fail = [&](const std::string &what) {
        message = "larendo-server: " + what + "\n" + kUsage;
        return std::nullopt;
    };
    for (size_t k = 0; k < args.size(); ++k) {
        const std::string &arg = args[k];
        if (arg == "--help" || arg == "-h") {
            help = true;
            message = kUsage;
            return std::nullopt;
        }
        // From --make-certificate on, the remaining arguments are names; --help is checked before
        // this, so it still wins.
        if (!options.makeCertificateDir.empty()) {
            options.certificateNames.push_back(arg);
            continue;
        }
        // Every option takes a value, so a last argument with none fails here, and so does a lone
        // unknown one.
        if (k + 1 >= args.size())
            return fail("неизвестный аргумент или нет значения: " + arg);
        const std::string &value = args[++k];
        int number = 0;
        if (arg == "--database")
            options.database = value;
        else if (arg == "--listen") {
            if (!splitHostPort(value, options.listenHost, options.listenPort))
                return fail("--listen ждёт HOST:PORT, а не " + value);
        } else if (arg == "--certificate")
            options.certificate = value;
        else if (arg == "--key")
            options.key = value;
        else if (arg == "--public-name")
            options.publicName = value;
        else if (arg == "--make-certificate")
            options.makeCertificateDir = value;
        else if (arg == "--sweep-every") {
            if (!positive(value, number))
                return fail(arg + " ждёт положительное целое число секунд, а не " + value);
            options.sweepEvery = std::chrono::seconds(number);
        } else if (arg == "--statement-timeout" || arg == "--pool-wait") {
            if (!positive(value, number))
                return fail(arg + " ждёт положительное целое число миллисекунд, а не " + value);
            (arg == "--statement-timeout" ? options.statementTimeout : options.poolWait) =
                std::chrono::milliseconds(number);
        } else if (arg == "--pool" || arg == "--connections-per-address" || arg == "--requests-per-second"
                   || arg == "--request-burst") {
            // The four count options share one check; the ternary below picks the field that gets
            // the number.
            if (!positive(value, number))
                return fail(arg + " ждёт положительное целое число, а не " + value);
            (arg == "--pool"                      ? options.pool
             : arg == "--connections-per-address" ? options.connectionsPerAddress
             : arg == "--requests-per-second"     ? options.requestsPerSecond
                                                  : options.requestBurst) = number;
        } else
            return fail("неизвестный аргумент: " + arg);
    }
    if (!options.makeCertificateDir.empty()) {
        // A public name given before --make-certificate becomes the certificate's first name,
        // ahead of the extra ones.
        if (!options.publicName.empty())
            options.certificateNames.insert(options.certificateNames.begin(), options.publicName);
        return options;
    }
    // Only the serving mode needs these four; the numeric settings keep their defaults from
    // Options.
    if (options.database.empty() || options.listenHost.empty() || options.certificate.empty() || options.key.empty())
        return fail("нужны --database, --listen, --certificate и --key");
    return options;
}

} // namespace larendo::gateway
