/*
 * Relays bytes between a serial device and an outgoing TCP connection on one background thread.
 * run() dials whenever m_client is closed, then polls the wake pipe, the device and the socket
 * together; a failure on the socket closes m_client, which leads the loop back to dial(). Once the
 * thread runs, m_client belongs to it alone, and the destructor reaches it only through the pipe.
 */
#include "sensor/dtu_dialer.h"

#include "sensor/raw_line.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <span>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace kv7000::sensor {
namespace {

constexpr std::size_t DialerChunkBytes = 4096;
constexpr std::chrono::milliseconds RedialPause{200};
constexpr int ConnectTimeoutMs = 2000;

} // namespace

DtuDialer::DtuDialer(const std::string& devicePath, int baud, DialSettings settings)
    : m_settings(std::move(settings))
    , m_device(openRawLine(devicePath, baud)) {
    std::array<int, 2> pipe{};
    if (::pipe2(pipe.data(), O_CLOEXEC) < 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    m_wakeRead.reset(pipe[0]);
    m_wakeWrite.reset(pipe[1]);
    // Started last, because run() uses the settings and all the descriptors at once.
    m_thread = std::thread([this] { run(); });
}

DtuDialer::~DtuDialer() {
    const char stop = 0;
    // The byte is never read back, so the pipe stays readable and each later poll in dial(),
    // pause() or run() sees the stop.
    if (::write(m_wakeWrite.get(), &stop, 1) < 0) {
        // The thread ends anyway once the descriptors close; nothing more to do.
    }
    m_thread.join();
}

bool DtuDialer::pause(std::chrono::milliseconds time) {
    pollfd wake{m_wakeRead.get(), POLLIN, 0};
    return ::poll(&wake, 1, static_cast<int>(time.count())) > 0;
}

bool DtuDialer::dial() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(m_settings.port);
    if (::getaddrinfo(m_settings.host.c_str(), port.c_str(), &hints, &found) != 0) {
        return false;
    }
    bool connected = false;
    for (const addrinfo* at = found; at != nullptr && !connected; at = at->ai_next) {
        FileDescriptor socket(::socket(
            at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at->ai_protocol));
        if (!socket.isOpen()) {
            continue;
        }
        // The socket is non-blocking, so EINPROGRESS is the normal answer and the poll below does
        // the waiting, up to ConnectTimeoutMs for each address.
        if (::connect(socket.get(), at->ai_addr, at->ai_addrlen) < 0 && errno != EINPROGRESS) {
            continue;
        }
        std::array<pollfd, 2> fds{{{socket.get(), POLLOUT, 0}, {m_wakeRead.get(), POLLIN, 0}}};
        // On a stop the remaining addresses fail here at once too, dial() returns false, and the
        // pause() in run() then ends the thread.
        if (::poll(fds.data(), fds.size(), ConnectTimeoutMs) <= 0 || fds[1].revents != 0) {
            continue;
        }
        // A refused connection also wakes the poll, so SO_ERROR tells whether the connect
        // succeeded.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) < 0 || error != 0) {
            continue;
        }
        // Back to blocking, so that later writes wait for buffer space instead of failing with
        // EAGAIN.
        const int flags = ::fcntl(socket.get(), F_GETFL);
        ::fcntl(socket.get(), F_SETFL, flags & ~O_NONBLOCK);
        const int on = 1;
        ::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        m_client = std::move(socket);
        connected = true;
    }
    ::freeaddrinfo(found);
    // A failed registration returns false with m_client already open, which is why run() resets it
    // after a failed dial.
    return connected && (m_settings.registration.empty() ||
                         writeAll(m_client.get(), std::span(m_settings.registration.data(),
                                                            m_settings.registration.size())));
}

void DtuDialer::run() {
    using Clock = std::chrono::steady_clock;
    std::array<char, DialerChunkBytes> chunk{};
    Clock::time_point nextHeartbeat{};
    const bool heartbeats = m_settings.heartbeatEvery.count() > 0 && !m_settings.heartbeat.empty();
    for (;;) {
        if (!m_client.isOpen()) {
            if (!dial()) {
                m_client.reset();
                if (pause(RedialPause)) {
                    return;
                }
                continue;
            }
            nextHeartbeat = Clock::now() + m_settings.heartbeatEvery;
        }
        int timeout = -1;
        if (heartbeats) {
            // Clamped at zero because poll takes a negative timeout as no limit, and an overdue
            // heartbeat would then wait for other traffic.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(nextHeartbeat - Clock::now());
            timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
        }
        std::array<pollfd, 3> fds{{{m_wakeRead.get(), POLLIN, 0},
                                   {m_device.get(), POLLIN, 0},
                                   {m_client.get(), POLLIN, 0}}};
        if (::poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Tested before any data is moved: a stop or a hang-up of the device ends the thread even
        // if bytes are waiting.
        if (fds[0].revents != 0 || (fds[1].revents & (POLLERR | POLLHUP)) != 0) {
            return;
        }
        if (heartbeats && Clock::now() >= nextHeartbeat) {
            // Counted from now rather than from the missed due time, so a late pass causes no
            // burst: due at 10.0 s, sent at 10.3 s, every 5 s, the next is at 15.3 s.
            nextHeartbeat = Clock::now() + m_settings.heartbeatEvery;
            if (!writeAll(m_client.get(),
                          std::span(m_settings.heartbeat.data(), m_settings.heartbeat.size()))) {
                m_client.reset();
                continue;
            }
        }
        if ((fds[1].revents & POLLIN) != 0) {
            const ssize_t got = ::read(m_device.get(), chunk.data(), chunk.size());
            if (got > 0 &&
                !writeAll(m_client.get(), std::span(chunk.data(), static_cast<std::size_t>(got)))) {
                m_client.reset();
                // Polls afresh, since fds[2] still describes the connection just closed.
                continue;
            }
        }
        // Hang-ups and errors go through recv as well, so bytes that arrived before the close are
        // still delivered before it returns 0.
        if ((fds[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t got = ::recv(m_client.get(), chunk.data(), chunk.size(), 0);
            if (got <= 0) {
                m_client.reset();
                // Keeps a listener that accepts and hangs up at once from being redialled in a
                // tight loop.
                if (pause(RedialPause)) {
                    return;
                }
            } else {
                writeAll(m_device.get(), std::span(chunk.data(), static_cast<std::size_t>(got)));
            }
        }
    }
}

} // namespace kv7000::sensor
