/*
 * POSIX versions of the gateway's system helpers: host name and address checks, exclusive creation
 * of a file with a set mode, socket peer text, shutdown and draining, an eventfd wake-up that
 * breaks a poll, and stop-signal handling. The signal functions work together. holdStopSignals
 * blocks SIGTERM and SIGINT in the calling thread, and threads created after that inherit the
 * mask. waitForStopSignal then takes those signals synchronously with sigwait, and
 * sendStopSignalToSelf raises SIGTERM to end that wait.
 */
#include "system.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

namespace larendo::gateway {

std::string machineName()
{
    char name[256] = {};
    // One byte short of the buffer is passed, so the zero-filled last byte still ends a truncated
    // name; an empty name falls back to "localhost".
    if (::gethostname(name, sizeof name - 1) != 0 || !*name)
        return "localhost";
    return name;
}

bool isIpAddress(const std::string &name)
{
    // 16 bytes holds an IPv6 address, the larger of the two forms inet_pton can write here.
    unsigned char buffer[16];
    return ::inet_pton(AF_INET, name.c_str(), buffer) == 1 || ::inet_pton(AF_INET6, name.c_str(), buffer) == 1;
}

bool pathExists(const std::string &path) { return ::access(path.c_str(), F_OK) == 0; }

void removeFile(const std::string &path) { ::unlink(path.c_str()); }

NewFile writeNewFile(const std::string &path, unsigned mode, const std::function<bool(std::FILE *)> &write)
{
    // O_EXCL makes this fail when the path already exists, so an existing file is never replaced;
    // the caller gets NotMade with the errno text.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0)
        return {NewFile::NotMade, std::strerror(errno)};
    ::fchmod(fd, static_cast<mode_t>(mode)); // whatever the umask
    std::FILE *file = ::fdopen(fd, "w");
    if (!file) {
        // The reason is taken before close and unlink, which may change errno.
        const NewFile failed{NewFile::NotMade, std::strerror(errno)};
        ::close(fd);
        ::unlink(path.c_str());
        return failed;
    }
    const bool written = write(file);
    // fflush moves the stdio buffer to the descriptor and fsync moves it to disk; fsync is skipped
    // when fflush failed, but fclose still runs and releases both the FILE and the descriptor.
    const bool flushed = std::fflush(file) == 0 && ::fsync(fd) == 0;
    const bool closed = std::fclose(file) == 0;
    // Any failed step removes the partial file, so a later exclusive create of the same path can
    // succeed; NotWritten carries no reason text.
    if (!(written && flushed && closed)) {
        ::unlink(path.c_str());
        return {NewFile::NotWritten, {}};
    }
    return {NewFile::Written, {}};
}

std::string socketPeer(int fd)
{
    // sockaddr_storage is large enough for either address family.
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (peer.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(&peer)->sin_addr, text, sizeof text);
    else if (peer.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6 *>(&peer)->sin6_addr, text, sizeof text);
    // Empty when getpeername fails or the peer is neither IPv4 nor IPv6.
    return text;
}

void shutDownSocket(int fd, SocketSide side)
{
    ::shutdown(fd, side == SocketSide::Sending ? SHUT_WR : side == SocketSide::Receiving ? SHUT_RD : SHUT_RDWR);
}

// Reads and discards incoming bytes until limit is reached, the deadline passes, the peer closes,
// or an error occurs. The limit is checked before each read, so up to one buffer more may go: with
// limit 20000, two reads of 16384 drop 32768.
void dropIncoming(int fd, std::size_t limit, std::chrono::steady_clock::time_point deadline)
{
    char buffer[16384];
    std::size_t dropped = 0;
    while (dropped < limit) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd incoming{fd, POLLIN, 0};
        // The wait uses only the time left, truncated to milliseconds, so less than 1 ms left ends
        // the loop; poll returns 0 on a time-out and below 0 on an error.
        if (left.count() <= 0 || ::poll(&incoming, 1, int(left.count())) <= 0)
            break;
        // MSG_DONTWAIT keeps recv from blocking beyond the wait poll already did.
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0)
            break; // the peer closed its side
        dropped += std::size_t(n);
    }
}

// listen is called again with the new backlog; its result is ignored.
void widenBacklog(int fd, int backlog) { ::listen(fd, backlog); }

// An eventfd: what is written stays readable until read, and it is never read.
Wakeup::Wakeup() : fd_(::eventfd(0, EFD_CLOEXEC)) {}

Wakeup::~Wakeup()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void Wakeup::send()
{
    // An eventfd takes 8-byte writes that add to its counter, so every send keeps it readable.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(fd_, &one, sizeof one);
}

Wakeup::Waited Wakeup::waitReadable(int fd) const
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {fd_, POLLIN, 0}};
    // A wait cut short by a signal (EINTR) is restarted; any other poll error gives Failed.
    while (::poll(fds, 2, -1) < 0) {
        if (errno != EINTR)
            return Waited::Failed;
    }
    // The wake-up takes precedence: when both are ready the result is Woken, and because the
    // eventfd is never read, every wait after the first send returns Woken at once.
    return fds[1].revents ? Waited::Woken : Waited::Readable;
}

namespace {

sigset_t stopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    return signals;
}

} // namespace

void holdStopSignals()
{
    const sigset_t signals = stopSignals();
    // Blocked signals stay pending for sigwait instead of ending the process; threads inherit the
    // mask only if they are started after this call.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

// With SIGPIPE ignored, a write to a closed socket fails with EPIPE instead of ending the process.
void ignoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

int waitForStopSignal()
{
    const sigset_t signals = stopSignals();
    int signal = 0;
    // signal stays 0 if sigwait fails.
    sigwait(&signals, &signal);
    return signal;
}

// Sent to the process, not a thread, so whichever thread is blocked in sigwait receives it.
void sendStopSignalToSelf() { ::kill(::getpid(), SIGTERM); }

} // namespace larendo::gateway
