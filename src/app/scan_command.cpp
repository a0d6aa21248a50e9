#include "app/scan_command.h"

#include "finder/finder_text.h"
#include "qt/scan_runner.h"
#include "qt/system_serial_port.h"

#include <QEventLoop>
#include <chrono>
#include <set>

namespace kv7000 {
namespace {

std::vector<FinderPort> portsToSearch(const PortMap& map,
                                      const std::vector<std::pair<int, QString>>& namedPorts) {
    std::set<int> named;
    for (const auto& [number, device] : namedPorts) {
        named.insert(number);
    }
    std::vector<FinderPort> ports;
    for (const auto& [number, device] : map.entries()) {
        if (named.empty() || named.count(number) != 0) {
            ports.push_back({number, device.toStdString()});
        }
    }
    return ports;
}

} // namespace

int runScan(FinderOptions search, const PortMap& map,
            const std::vector<std::pair<int, QString>>& namedPorts, std::ostream& out,
            std::ostream& err) {
    search.ports = portsToSearch(map, namedPorts);
    if (search.ports.empty()) {
        err << "scan: no serial ports to search; map one with --port COMn=DEVICE" << std::endl;
    }
    const auto started = std::chrono::steady_clock::now();
    const auto port = makeSystemSerialPort(map);
    ScanRunner runner(*port);
    QEventLoop loop;
    QObject::connect(&runner, &ScanRunner::finished, &loop, &QEventLoop::quit);
    runner.start(std::move(search));
    if (!runner.finder().finished()) {
        loop.exec();
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);

    const FinderResults& results = runner.finder().results();
    for (const UnopenedPort& unopened : results.unopened) {
        err << unopenedLine(unopened) << '\n';
    }
    for (const FoundSensor& sensor : results.sensors) {
        out << foundLine(sensor) << '\n';
    }
    out << scanSummaryLine(results.sensors.size(), elapsed) << std::endl;
    return results.sensors.empty() ? 1 : 0;
}

} // namespace kv7000
