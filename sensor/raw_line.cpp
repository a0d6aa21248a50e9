/*
 * Opens a terminal device in raw mode at a chosen rate, and pushes a whole buffer through a socket
 * or a plain descriptor. The two functions are independent: openRawLine() hands its caller an
 * owning descriptor, while writeAll() leaves the one it is given open.
 */
#include "sensor/raw_line.h"

#include "sensor/errno_error.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace kv7000::sensor {
namespace {

// A rate missing from the table, such as 4801, becomes B9600 without an error.
speed_t speedOf(int baud) {
    static constexpr std::pair<int, speed_t> Rates[] = {
        {300, B300},   {600, B600},     {1200, B1200},   {2400, B2400},   {4800, B4800},
        {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
    };
    for (const auto& [rate, speed] : Rates) {
        if (rate == baud) {
            return speed;
        }
    }
    return B9600;
}

} // namespace

// False can come after part of the bytes have gone out, so repeating the call with the same span
// may send them twice. An empty span returns true without a system call.
bool writeAll(int fd, std::span<const char> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // MSG_NOSIGNAL makes a closed peer an error instead of a SIGPIPE, but send() works on
        // sockets alone; a pty answers ENOTSOCK and gets write().
        if (written < 0 && errno == ENOTSOCK) {
            const ssize_t plain = ::write(fd, bytes.data(), bytes.size());
            if (plain < 0 && errno == EINTR) {
                continue;
            }
            if (plain <= 0) {
                return false;
            }
            bytes = bytes.subspan(static_cast<std::size_t>(plain));
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

FileDescriptor openRawLine(const std::string& devicePath, int baud) {
    FileDescriptor device(::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!device.isOpen()) {
        throwErrno("open pty");
    }
    termios settings{};
    if (::tcgetattr(device.get(), &settings) < 0) {
        throwErrno("tcgetattr");
    }
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, speedOf(baud));
    ::cfsetospeed(&settings, speedOf(baud));
    if (::tcsetattr(device.get(), TCSANOW, &settings) < 0) {
        throwErrno("tcsetattr");
    }
    return device;
}

} // namespace kv7000::sensor
