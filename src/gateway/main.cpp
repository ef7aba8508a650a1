// larendo-server: the class gateway. Prints its setting line first, once it
// listens; logs go to standard error. SIGTERM or SIGINT end it cleanly.
#include "certificate.h"
#include "gateway.h"
#include "options.h"
#include "system.h"

#include <atomic>
#include <cstdio>
#include <iostream>
#include <thread>

using namespace larendo::gateway;

namespace {

int makeCertificateIn(const Options &options)
{
    std::string reason;
    const std::string hex =
        makeCertificate(options.makeCertificateDir, machineName(), options.certificateNames, reason);
    if (hex.empty()) {
        std::cerr << "larendo-server: " << reason << std::endl;
        return 1;
    }
    std::cout << "sha256=" << hex << std::endl;
    return 0;
}

int runGateway(const Options &options)
{
    // The signals are taken by a thread of their own (below), never by whichever thread they hit.
    holdStopSignals();
    ignoreBrokenPipes(); // a client gone mid-answer is a failed write, not the end of the gateway

    Gateway gateway(options);
    std::string reason;
    if (!gateway.bind(reason)) {
        std::cerr << "larendo-server: " << reason << std::endl;
        return 1;
    }
    std::cout << gateway.settingLine() << std::endl; // the first line, flushed: a starter waits for it
    std::atomic<bool> serving = true;
    std::thread signalWaiter([&] {
        const int signal = waitForStopSignal();
        if (serving) {
            std::cerr << "larendo-server: stopping on signal " << signal << std::endl;
            gateway.stop();
        }
    });
    std::cerr << "larendo-server: listening, " << gateway.settingLine() << std::endl;
    const bool served = gateway.serve();
    // Served to its end without a signal (it failed): the waiter is woken by one sent to ourselves.
    if (serving.exchange(false))
        sendStopSignalToSelf();
    signalWaiter.join();
    std::cerr << "larendo-server: stopped" << std::endl;
    return served ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    std::string message;
    bool help = false;
    const auto options = parseOptions(std::vector<std::string>(argv + 1, argv + argc), message, help);
    if (!options) {
        (help ? std::cout : std::cerr) << message;
        return help ? 0 : 2;
    }
    return options->makeCertificateDir.empty() ? runGateway(*options) : makeCertificateIn(*options);
}
