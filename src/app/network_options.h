#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

namespace kv7000 {

// The command-line options of network ports: how long a connection may take and what the link
// adds to each reply timeout; and the check of a --port entry that names a network place.
class NetworkOptions {
public:
    NetworkOptions();

    QList<QCommandLineOption> options() const;

    struct Read {
        std::optional<std::chrono::milliseconds> connectTimeout;
        std::optional<std::chrono::milliseconds> roundTrip;
        QString error; // why the values are refused
    };
    Read read(const QCommandLineParser& parser) const;

private:
    QCommandLineOption m_connectTimeout;
    QCommandLineOption m_roundTrip;
};

// Why a --port entry that names a network place cannot be used, in English; empty when it can,
// or when it names a device.
QString networkEntryError(const QString& entry);

} // namespace kv7000
