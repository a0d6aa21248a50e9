#pragma once

#include "sensor/file_descriptor.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <termios.h>
#include <vector>

namespace kv7000::sensor::test {

// The tool's end of a pty, opened the way a serial port is: raw, 8N1, at a chosen baud rate.
class SerialLine {
public:
    using Clock = std::chrono::steady_clock;
    using Bytes = std::vector<std::uint8_t>;

    struct Chunk {
        Clock::time_point at;
        Bytes bytes;
    };

    explicit SerialLine(const std::string& path, speed_t baud = B9600);

    bool isOpen() const { return m_fd.isOpen(); }
    void close() { m_fd.reset(); }
    bool write(std::span<const std::uint8_t> bytes);
    // Reads until `count` bytes have come or `timeout` has passed, each read as one chunk.
    std::vector<Chunk> readChunks(std::size_t count, std::chrono::milliseconds timeout);
    Bytes read(std::size_t count, std::chrono::milliseconds timeout);
    // Reads until the bytes read hold `wanted` or `timeout` has passed.
    Bytes readUntil(std::span<const std::uint8_t> wanted, std::chrono::milliseconds timeout);
    // Reads whatever comes within `timeout`.
    Bytes drain(std::chrono::milliseconds timeout);
    // True once the other side is gone: a hang-up, end of file or EIO within `timeout`.
    bool waitForHangup(std::chrono::milliseconds timeout);

private:
    FileDescriptor m_fd;
};

} // namespace kv7000::sensor::test
