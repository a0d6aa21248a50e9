#pragma once

// What the sensor's network carriers share: the pty held raw, and writes that go whole. POSIX only.

#include "sensor/file_descriptor.h"

#include <span>
#include <string>

namespace kv7000::sensor {

// Opens the slave side of the sensor's pty, raw at the baud rate (the line's own, as a serial
// device server's or a DTU's port is). Throws std::system_error when it cannot.
FileDescriptor openRawLine(const std::string& devicePath, int baud);

// Writes all of it to a socket or a device, or gives up when the other side is gone.
bool writeAll(int fd, std::span<const char> bytes);

} // namespace kv7000::sensor
