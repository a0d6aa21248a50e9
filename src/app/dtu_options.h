#pragma once

#include "qt/dtu_listener.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace kv7000 {

// Where the DTU listener listens, by which rules and within which limits.
struct DtuListen {
    QHostAddress address;
    std::uint16_t port = 0;
    DtuRules rules;
    DtuLimits limits;
};

// ADDRESS:PORT with an IP address (IPv6 in brackets) and a port from 1 to 65535; nothing
// otherwise. A host name is refused: what the listener faces must be explicit.
std::optional<std::pair<QHostAddress, std::uint16_t>> parseListenAddress(const QString& text);

// The command-line options of the DTU listener.
class DtuOptions {
public:
    DtuOptions();

    QList<QCommandLineOption> options() const;

    struct Read {
        std::optional<DtuListen> listen; // none without --dtu-listen
        QString error;                   // why the values are refused
    };
    // Reads the allow-list file too.
    Read read(const QCommandLineParser& parser) const;

private:
    QCommandLineOption m_listen;
    QCommandLineOption m_register;
    QCommandLineOption m_prefix;
    QCommandLineOption m_repeated;
    QCommandLineOption m_allow;
    QCommandLineOption m_heartbeat;
    QCommandLineOption m_maxConnections;
    QCommandLineOption m_registerTime;
    QCommandLineOption m_idleTime;
};

// The identities of an allow-list file; false with the reason when it cannot be read or holds a
// line that is no identity.
bool readAllowList(const QString& path, std::set<std::string>* identities, QString* error);

} // namespace kv7000
