/*
 * Carries bytes both ways between the sensor's line and one TCP client on loopback, in a thread of
 * its own. The constructor opens the device, listens, makes a pipe and only then starts the
 * thread. run() is a poll loop over the pipe, the listener, the device and the client, and while
 * it runs it alone touches the client descriptor. The destructor writes one byte to the pipe and
 * joins the thread.
 */
#include "sensor/tcp_bridge.h"

#include "sensor/errno_error.h"
#include "sensor/raw_line.h"

#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <span>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace kv7000::sensor {
namespace {

constexpr std::size_t BridgeChunkBytes = 4096;

} // namespace

TcpBridge::TcpBridge(const std::string& devicePath, int baud, std::uint16_t port) {
    m_device = openRawLine(devicePath, baud);

    m_listener.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!m_listener.isOpen()) {
        throwErrno("socket");
    }
    const int on = 1;
    ::setsockopt(m_listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0 ||
        ::listen(m_listener.get(), 4) < 0) {
        throwErrno("listen");
    }
    // With port 0 the system picks the number, so it is read back from the bound socket rather
    // than taken from the argument.
    socklen_t length = sizeof address;
    if (::getsockname(m_listener.get(), reinterpret_cast<sockaddr*>(&address), &length) < 0) {
        throwErrno("getsockname");
    }
    m_port = ntohs(address.sin_port);

    std::array<int, 2> pipe{};
    if (::pipe2(pipe.data(), O_CLOEXEC) < 0) {
        throwErrno("pipe");
    }
    m_wakeRead.reset(pipe[0]);
    m_wakeWrite.reset(pipe[1]);
    // Started last, because run() uses the descriptors set above without a lock, and because a
    // throw before this point leaves no thread to join.
    m_thread = std::thread([this] { run(); });
}

TcpBridge::~TcpBridge() {
    const char stop = 0;
    if (::write(m_wakeWrite.get(), &stop, 1) < 0) {
        // The thread ends anyway once the descriptors close; nothing more to do.
    }
    m_thread.join();
}

void TcpBridge::run() {
    std::array<char, BridgeChunkBytes> chunk{};
    for (;;) {
        std::array<pollfd, 4> fds{{{m_wakeRead.get(), POLLIN, 0},
                                   {m_listener.get(), POLLIN, 0},
                                   {m_device.get(), POLLIN, 0},
                                   {m_client.get(), POLLIN, 0}}};
        // With 3, a client accepted further down in this pass is not read until the next one, once
        // poll() has reported on it.
        const nfds_t count = m_client.isOpen() ? 4 : 3;
        if (::poll(fds.data(), count, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[0].revents != 0) {
            return;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            const int client = ::accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                // Sends small frames at once instead of holding them back to be merged with later
                // bytes.
                const int on = 1;
                ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                m_client.reset(client);
            }
        }
        if ((fds[2].revents & (POLLERR | POLLHUP)) != 0) {
            // The sensor is gone: so is its line.
            return;
        }
        if ((fds[2].revents & POLLIN) != 0) {
            const ssize_t got = ::read(m_device.get(), chunk.data(), chunk.size());
            // The device is read even without a client: unread bytes would make poll() return at
            // once, over and over.
            if (got > 0 && m_client.isOpen() &&
                !writeAll(m_client.get(), std::span(chunk.data(), static_cast<std::size_t>(got)))) {
                m_client.reset();
            }
        }
        if (count == 4 && (fds[3].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
            m_client.isOpen()) {
            const ssize_t got = ::recv(m_client.get(), chunk.data(), chunk.size(), 0);
            // 0 means the client closed its side, a negative result an error; either way the loop
            // goes on and waits for the next connection.
            if (got <= 0) {
                m_client.reset();
            } else {
                writeAll(m_device.get(), std::span(chunk.data(), static_cast<std::size_t>(got)));
            }
        }
    }
}

} // namespace kv7000::sensor
