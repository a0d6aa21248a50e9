#pragma once

// The sensor's line carried by a DTU that dials out to a listener; POSIX only.

#include "sensor/dial_settings.h"
#include "sensor/file_descriptor.h"

#include <string>
#include <thread>

namespace kv7000::sensor {

// Holds the slave side of the sensor's pty, set raw at the given baud rate, and carries its bytes
// unchanged over a TCP connection it makes to the listener: the registration first, then the
// line's bytes both ways, and the heartbeat in a packet of its own at its interval. A connection
// that fails or ends is made again after a short pause; bytes the sensor sends meanwhile are lost.
// The constructor starts the thread; the destructor ends it.
class DtuDialer {
public:
    // Throws std::system_error when the pty cannot be held.
    DtuDialer(const std::string& devicePath, int baud, DialSettings settings);
    ~DtuDialer();
    DtuDialer(const DtuDialer&) = delete;
    DtuDialer& operator=(const DtuDialer&) = delete;

private:
    void run();
    bool dial();
    // Waits for the stop pipe up to `time`; whether the dialer is to stop.
    bool pause(std::chrono::milliseconds time);

    DialSettings m_settings;
    FileDescriptor m_device;
    FileDescriptor m_client;
    FileDescriptor m_wakeRead;
    FileDescriptor m_wakeWrite;
    std::thread m_thread;
};

} // namespace kv7000::sensor
