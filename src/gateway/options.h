#pragma once
// What the command line sets, with the defaults the class works with.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace larendo::gateway {

struct Options {
    std::string database;    // libpq conninfo of the class's role
    std::string listenHost;  // an address, or a name to resolve
    int listenPort = 0;      // 0: a free port the system picks
    std::string certificate; // PEM files
    std::string key;
    std::string publicName; // the host the class computers are told; "" for the listen host
    int pool = 8;           // database connections
    int connectionsPerAddress = 32;
    int requestsPerSecond = 20; // sustained, per address
    int requestBurst = 60;
    std::chrono::seconds readTimeout{10};
    std::chrono::seconds handshakeTimeout{5};
    std::chrono::seconds keepAlive{5};
    std::chrono::milliseconds statementTimeout{10000}; // the server cancels a statement after it: 504
    std::chrono::milliseconds poolWait{5000};          // a request waits for a free connection: 503 after it
    std::chrono::seconds sweepEvery{20};               // larendo.sweep(): timed runs past their deadline finished
    std::chrono::seconds classWaitLimit{25};

    std::string makeCertificateDir; // --make-certificate DIR: only that
    std::vector<std::string> certificateNames;
};

// Reads argv; nullopt, with the message for standard error, when it cannot.
// help is set for --help (and the usage text is in message).
std::optional<Options> parseOptions(const std::vector<std::string> &args, std::string &message, bool &help);

// Splits HOST:PORT ("[::1]:8443" for an IPv6 address); false when it is not one.
bool splitHostPort(const std::string &text, std::string &host, int &port);

} // namespace larendo::gateway
