/*
 * Searches serial ports for sensors and prints the results while the search is still going on. A
 * ScanRunner does the search inside a local event loop; its exchanges go to the log and the value
 * recorder, and its progress signal drives the ScanPrinter. After the loop the search is
 * cancelled, the remaining results and a summary are printed, and the exit code is worked out.
 */
#include "app/scan_command.h"

#include "finder/finder_text.h"
#include "qt/scan_runner.h"
#include "qt/search_ports.h"
#include "qt/signal_exit.h"
#include "qt/tool_port.h"
#include "qt/value_recorder.h"

#include <QEventLoop>
#include <chrono>
#include <set>

namespace kv7000 {
namespace {

// Prints what the search has found and failed since it last printed, so that a long sweep shows
// each device as soon as it answers.
class ScanPrinter {
public:
    ScanPrinter(std::ostream& out, std::ostream& err)
        : m_out(out)
        , m_err(err) {}

    // The three counters mark how far each list has been printed, which relies on the lists only
    // growing at the end. With two sensors printed and a third added, only sensors[2] is printed,
    // and a call without news prints nothing.
    void printNew(const FinderResults& results) {
        for (; m_unopened < results.unopened.size(); ++m_unopened) {
            m_err << unopenedLine(results.unopened[m_unopened]) << std::endl;
        }
        for (; m_lost < results.lost.size(); ++m_lost) {
            m_err << lostLine(results.lost[m_lost]) << std::endl;
        }
        for (; m_found < results.sensors.size(); ++m_found) {
            m_out << foundLine(results.sensors[m_found]) << std::endl;
        }
    }

private:
    std::ostream& m_out;
    std::ostream& m_err;
    std::size_t m_found = 0;
    std::size_t m_unopened = 0;
    std::size_t m_lost = 0;
};

} // namespace

int runScan(FinderOptions search, ToolPort& port,
            const std::vector<std::pair<int, QString>>& namedPorts, ExchangeLogFile& log,
            std::unique_ptr<ValueLogFile> values, std::ostream& out, std::ostream& err) {
    // A set, so a number named twice is passed on once; it stays empty when no port was named.
    std::set<int> named;
    for (const auto& [number, device] : namedPorts) {
        named.insert(number);
    }
    search.ports = searchPorts(port.portMap(), named);
    // Only a message: the run goes on with the empty list, so the summary line is still printed.
    if (search.ports.empty()) {
        err << "scan: no serial ports to search; map one with --port COMn=DEVICE" << std::endl;
    }
    const auto started = std::chrono::steady_clock::now();
    ValueRecorder recorder;
    recorder.setCsv(std::move(values));
    ScanRunner runner(port);
    // Set before start(), so that the first exchange is not missed.
    runner.setOnExchange([&log, &recorder](const Exchange& exchange) {
        log.write(exchange);
        recorder.take(exchange);
    });
    ScanPrinter printer(out, err);
    QObject::connect(&runner, &ScanRunner::progressed, &runner,
                     [&printer, &runner] { printer.printNew(runner.finder().results()); });
    QEventLoop loop;
    QObject::connect(&runner, &ScanRunner::finished, &loop, &QEventLoop::quit);
    runner.start(std::move(search));
    // A search that finishes within start() has already sent its quit, which exec() would not see.
    if (!runner.finder().finished()) {
        // Left at the end of the search, or when a signal makes the application quit.
        loop.exec();
    }
    // Read before cancel(), so it tells how the loop was left and not what cancelling did.
    const bool interrupted = !runner.finder().finished();
    runner.cancel();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);

    const FinderResults& results = runner.finder().results();
    // Picks up results that came in after the last progress signal.
    printer.printNew(results);
    out << scanSummaryLine(results.sensors.size(), elapsed, interrupted) << std::endl;
    const int found = results.sensors.empty() ? 1 : 0;
    const auto signalled = SignalExit::exitCode();
    // A signal's nonzero code wins over the search result: after SIGINT it is 130 even when
    // sensors were found.
    return signalled && *signalled != 0 ? *signalled : found;
}

} // namespace kv7000
