/*
 * Implements the tool's end of the line on a non-blocking descriptor, with poll doing all the
 * waiting. Most reading goes through readChunks, which stamps each piece with its arrival time;
 * read, readUntil and drain build on it and differ in when they stop. Time limits are turned into
 * one deadline at the start, so several short waits cannot add up to more than the caller allowed.
 */
#include "serial_line.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace kv7000::sensor::test {

namespace {

// Rounds up, so 0.4 ms left becomes 1 and poll does not spin with a timeout of 0. A deadline that
// has passed gives 0, since poll takes a negative timeout as endless.
int msLeft(SerialLine::Clock::time_point deadline) {
    const auto left = deadline - SerialLine::Clock::now();
    return left <= SerialLine::Clock::duration::zero()
               ? 0
               : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

} // namespace

// If any step fails the descriptor is closed again, so isOpen() alone tells whether the line can
// be used. O_NOCTTY keeps the pty from becoming the controlling terminal of the test.
SerialLine::SerialLine(const std::string& path, speed_t baud)
    : m_fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
    termios settings{};
    if (!m_fd.isOpen() || ::tcgetattr(m_fd.get(), &settings) < 0) {
        m_fd.reset();
        return;
    }
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, baud);
    ::cfsetospeed(&settings, baud);
    if (::tcsetattr(m_fd.get(), TCSANOW, &settings) < 0) {
        m_fd.reset();
        return;
    }
    ::tcflush(m_fd.get(), TCIOFLUSH);
}

bool SerialLine::write(std::span<const std::uint8_t> bytes) {
    return ::write(m_fd.get(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

std::vector<SerialLine::Chunk> SerialLine::readChunks(std::size_t count,
                                                      std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    std::vector<Chunk> chunks;
    std::size_t total = 0;
    while (total < count) {
        pollfd fd{m_fd.get(), POLLIN, 0};
        // A hang-up with nothing left to read ends the loop as a timeout does; the caller gets
        // what has come so far.
        if (::poll(&fd, 1, msLeft(deadline)) <= 0 || (fd.revents & POLLIN) == 0) {
            break;
        }
        std::array<std::uint8_t, 4096> buffer{};
        // Asks for no more than is still wanted, so later bytes stay queued for the next call.
        const ssize_t n = ::read(m_fd.get(), buffer.data(), std::min(buffer.size(), count - total));
        if (n <= 0) {
            break;
        }
        chunks.push_back({Clock::now(), Bytes(buffer.begin(), buffer.begin() + n)});
        total += static_cast<std::size_t>(n);
    }
    return chunks;
}

SerialLine::Bytes SerialLine::read(std::size_t count, std::chrono::milliseconds timeout) {
    Bytes bytes;
    for (const Chunk& chunk : readChunks(count, timeout)) {
        bytes.insert(bytes.end(), chunk.bytes.begin(), chunk.bytes.end());
    }
    return bytes;
}

SerialLine::Bytes SerialLine::readUntil(std::span<const std::uint8_t> wanted,
                                        std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    Bytes bytes;
    // Searches all bytes so far, because the wanted ones may arrive split over several reads.
    while (std::search(bytes.begin(), bytes.end(), wanted.begin(), wanted.end()) == bytes.end()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        // One byte at a time, so that nothing behind the wanted bytes is taken from the line.
        const auto chunks = readChunks(1, std::max(left, std::chrono::milliseconds::zero()));
        if (chunks.empty()) {
            break;
        }
        bytes.insert(bytes.end(), chunks.front().bytes.begin(), chunks.front().bytes.end());
    }
    return bytes;
}

SerialLine::Bytes SerialLine::drain(std::chrono::milliseconds timeout) {
    // This count is out of reach, so only the timeout or a lost line ends the read.
    return read(SIZE_MAX, timeout);
}

bool SerialLine::waitForHangup(std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (true) {
        pollfd fd{m_fd.get(), POLLIN, 0};
        if (::poll(&fd, 1, msLeft(deadline)) <= 0) {
            return false;
        }
        if ((fd.revents & (POLLHUP | POLLERR)) != 0) {
            return true;
        }
        // Waiting bytes are read and thrown away; left in the queue, they would make poll return
        // at once each time.
        std::array<std::uint8_t, 256> buffer{};
        const ssize_t n = ::read(m_fd.get(), buffer.data(), buffer.size());
        if (n == 0 || (n < 0 && errno == EIO)) {
            return true;
        }
    }
}

} // namespace kv7000::sensor::test
