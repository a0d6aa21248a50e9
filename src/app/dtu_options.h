#pragma once

#include "qt/dtu_listen_settings.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <optional>

namespace kv7000 {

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

} // namespace kv7000
