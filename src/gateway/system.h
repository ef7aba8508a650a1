#pragma once
// What the gateway asks of Linux itself, behind small functions: the host's
// name, addresses, new files, sockets and the signals that stop the program.
// Every call of the system's own interface is made in system_posix.cpp.
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace larendo::gateway {

// The machine's host name, for a certificate and for a gateway listening on every address.
std::string machineName();

// True when name is an IPv4 or IPv6 address in its text form, not a host name.
bool isIpAddress(const std::string &name);

// True when something is at path (a link is followed).
bool pathExists(const std::string &path);

// Removes the file at path, if there is one.
void removeFile(const std::string &path);

// Makes the file at path, never one that is there already, with exactly the
// given mode (whatever the umask), and has write fill it; flushed and synced
// to the disk before it is closed. Anything but Written leaves no file behind.
struct NewFile {
    enum Status {
        Written,
        NotMade,   // not created or not opened; reason is the system's
        NotWritten // write failed, or the flush, sync or close did
    } status = NotMade;
    std::string reason;
};
NewFile writeNewFile(const std::string &path, unsigned mode, const std::function<bool(std::FILE *)> &write);

// The address of a connected socket's peer as the system writes it (an IPv4
// peer on an IPv6 socket as "::ffff:10.0.0.1"); "" when unknown.
std::string socketPeer(int fd);

// Ends a socket's sending, receiving or both: the peer sees the end at once,
// and a thread waiting on the socket wakes.
enum class SocketSide { Sending, Receiving, Both };
void shutDownSocket(int fd, SocketSide side);

// Reads and drops what arrives on a socket until the peer closes its side,
// limit bytes have come or the deadline passes.
void dropIncoming(int fd, std::size_t limit, std::chrono::steady_clock::time_point deadline);

// Lets up to backlog connections wait on a listening socket until they are accepted.
void widenBacklog(int fd, int backlog);

// A wake-up one thread sends to another that waits on a socket: once sent it
// stays, and every wait after it ends at once.
class Wakeup {
public:
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup &) = delete;
    Wakeup &operator=(const Wakeup &) = delete;

    void send();

    enum class Waited {
        Readable, // fd has something to read, or was closed
        Woken,    // the wake-up was sent
        Failed    // the system refused to wait
    };
    // Waits for either, as long as it takes.
    Waited waitReadable(int fd) const;

private:
    int fd_ = -1;
};

// The signals that end the gateway (SIGTERM, SIGINT) are kept from this
// thread and from the threads it starts later: waitForStopSignal takes them.
void holdStopSignals();
// A write to a connection the client has closed fails instead of ending the
// program (SIGPIPE is ignored).
void ignoreBrokenPipes();
// Waits for a stop signal held by holdStopSignals; its number.
int waitForStopSignal();
// Sends a stop signal to this program, to end a waitForStopSignal.
void sendStopSignalToSelf();

} // namespace larendo::gateway
