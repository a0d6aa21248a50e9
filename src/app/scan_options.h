#pragma once

#include "finder/finder_options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <optional>

namespace kv7000 {

// The command-line options of the search for sensors: --scan and the options that go with it.
class ScanOptions {
public:
    ScanOptions();

    QList<QCommandLineOption> options() const;

    struct Read {
        std::optional<FinderOptions> search; // none without --scan
        QString error;                       // why the values are refused
    };
    // The search the parsed command line asks for; its ports are left to the caller.
    Read read(const QCommandLineParser& parser) const;

private:
    QCommandLineOption m_scan;
    QCommandLineOption m_bauds;
    QCommandLineOption m_stations;
    QCommandLineOption m_for;
};

} // namespace kv7000
