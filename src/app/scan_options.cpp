/*
 * Declares the options of the sensor search and turns them into FinderOptions. read() gives one of
 * three answers: a search to run, an error text, or neither when no search was asked for. The
 * other options only refine --scan and are refused without it. Values that were not given keep the
 * defaults of FinderOptions.
 */
#include "app/scan_options.h"

namespace kv7000 {
namespace {

// One day, 86400 seconds, as the upper limit of --scan-for.
constexpr int MaxScanSeconds = 24 * 60 * 60;

} // namespace

ScanOptions::ScanOptions()
    : m_scan(QStringLiteral("scan"),
             QStringLiteral("Find sensors whatever their baud rate and address, on the ports named "
                            "by --port or else on every port of the map; print one line for each. "
                            "Exit code 0 when one was found, 1 when none was."))
    , m_bauds(QStringLiteral("scan-bauds"),
              QStringLiteral("Baud rates to try, in this order (default 9600,19200,4800,2400; "
                             "from 1200 to 115200)."),
              QStringLiteral("LIST"))
    , m_stations(QStringLiteral("scan-stations"),
                 QStringLiteral("Where a sensor answers, also ask stations 1 to 247 at its baud "
                                "rate, to list every device on the bus."))
    , m_for(QStringLiteral("scan-for"),
            QStringLiteral("For sleeping sensors: sweep the ports again and again until one is "
                           "found on each or SECONDS have passed (a sensor sleeps up to 120)."),
            QStringLiteral("SECONDS")) {}

QList<QCommandLineOption> ScanOptions::options() const {
    return {m_scan, m_bauds, m_stations, m_for};
}

ScanOptions::Read ScanOptions::read(const QCommandLineParser& parser) const {
    Read result;
    // Without --scan `search` stays empty, which is how the caller sees that no search is wanted;
    // that is an error only when one of its companions was given.
    if (!parser.isSet(m_scan)) {
        if (parser.isSet(m_bauds) || parser.isSet(m_stations) || parser.isSet(m_for)) {
            result.error =
                QStringLiteral("--scan-bauds, --scan-stations and --scan-for go with --scan");
        }
        return result;
    }
    FinderOptions search;
    if (parser.isSet(m_bauds)) {
        const ScanBauds bauds = parseScanBauds(parser.value(m_bauds).toStdString());
        // An empty error text is the sign that the list was accepted, so it is tested before the
        // rates are used.
        if (!bauds.error.empty()) {
            result.error = QStringLiteral("--scan-bauds: ") + QString::fromStdString(bauds.error);
            return result;
        }
        search.bauds = bauds.bauds;
    }
    search.sweepStations = parser.isSet(m_stations);
    if (parser.isSet(m_for)) {
        bool isNumber = false;
        const int seconds = parser.value(m_for).toInt(&isNumber);
        // toInt refuses fractions and units, so "90" gives 90 seconds, while "1.5", "90s", "0" and
        // "86401" are all refused.
        if (!isNumber || seconds < 1 || seconds > MaxScanSeconds) {
            result.error = QStringLiteral("--scan-for needs whole seconds from 1 to %1, not '%2'")
                               .arg(MaxScanSeconds)
                               .arg(parser.value(m_for));
            return result;
        }
        search.keepTryingFor = std::chrono::seconds{seconds};
    }
    // Stored only after every check has passed, so an error never comes together with a search.
    result.search = search;
    return result;
}

} // namespace kv7000
