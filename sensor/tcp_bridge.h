#pragma once

// The sensor's line served as RTU over TCP; POSIX only.

#include "sensor/file_descriptor.h"

#include <cstdint>
#include <string>
#include <thread>

namespace kv7000::sensor {

// Holds the slave side of the sensor's pty, set raw at the given baud rate (the line's own, as a
// serial device server's port is), and passes its bytes unchanged to and from one TCP connection
// on 127.0.0.1. A new connection takes over from the one before, so that a client that reconnects
// is served at once; bytes the sensor sends while nobody is connected are lost, as on a line
// nobody listens to. The constructor listens and starts the thread; the destructor ends it.
class TcpBridge {
public:
    // Port 0 listens on a free port. Throws std::system_error when it cannot.
    TcpBridge(const std::string& devicePath, int baud, std::uint16_t port);
    ~TcpBridge();
    TcpBridge(const TcpBridge&) = delete;
    TcpBridge& operator=(const TcpBridge&) = delete;

    std::uint16_t port() const { return m_port; }

private:
    void run();

    FileDescriptor m_device;
    FileDescriptor m_listener;
    FileDescriptor m_client;
    FileDescriptor m_wakeRead;
    FileDescriptor m_wakeWrite;
    std::uint16_t m_port = 0;
    std::thread m_thread;
};

} // namespace kv7000::sensor
