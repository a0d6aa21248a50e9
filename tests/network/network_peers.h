#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

namespace kv7000::testing {

// A TCP port on 127.0.0.1 that nothing listens on at the moment of asking.
std::uint16_t freeLoopbackPort();

// Whether something listens on 127.0.0.1:port, looked up until `timeoutMs` passed. It asks the
// system rather than connecting, since a connection to ser2net opens its device.
bool listensOn(std::uint16_t port, int timeoutMs = 5000);

// A program of the test's peers, ended by its PID when the object goes.
class PeerProcess {
public:
    PeerProcess() = default;
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Starts it and returns its first line of output (within 10 s), or an empty text.
    QString start(const QString& program, const QStringList& arguments);
    // Starts it without waiting for output; whether it started.
    bool launch(const QString& program, const QStringList& arguments);
    bool running() const;
    void stop();

private:
    std::unique_ptr<QProcess> m_process;
};

// ser2net (Debian's, version 4) serving one device on 127.0.0.1: raw on rawPort(), and as
// Telnet with COM port control on rfc2217Port(). Started with its own configuration, no lock
// files and no daemon; nothing else on the machine is touched.
class Ser2net {
public:
    // Whether ser2net is installed; tests that need it skip with this reason otherwise.
    static bool available();

    explicit Ser2net(const QString& device);
    bool started() const { return m_started; }
    std::uint16_t rawPort() const { return m_raw; }
    std::uint16_t rfc2217Port() const { return m_rfc2217; }
    QString rawEntry() const;
    QString rfc2217Entry() const;

private:
    std::uint16_t m_raw = 0;
    std::uint16_t m_rfc2217 = 0;
    QTemporaryDir m_files;
    PeerProcess m_process;
    bool m_started = false;
};

} // namespace kv7000::testing
