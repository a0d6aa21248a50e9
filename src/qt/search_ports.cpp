/*
 * Picks the ports to search, comparing devices by the file they resolve to.
 */
#include "qt/search_ports.h"

#include <QFileInfo>
#include <algorithm>

namespace kv7000 {
namespace {

QString resolved(const QString& device) {
    const QString path = QFileInfo(device).canonicalFilePath();
    return path.isEmpty() ? device : path;
}

} // namespace

bool sameDevice(const QString& a, const QString& b) {
    return resolved(a) == resolved(b);
}

std::vector<FinderPort> searchPorts(const PortMap& map, const std::set<int>& numbers) {
    std::vector<FinderPort> ports;
    std::vector<QString> searched;
    for (const auto& [number, device] : map.entries()) {
        // Filtered before the duplicate check: if 3 and 5 name one device and only 5 is asked for,
        // 3 must not claim it.
        if (!numbers.empty() && numbers.count(number) == 0) {
            continue;
        }
        const QString path = resolved(device);
        if (std::find(searched.begin(), searched.end(), path) != searched.end()) {
            continue;
        }
        searched.push_back(path);
        // The map's own spelling is passed on; the resolved path serves only for comparing.
        ports.push_back({number, device.toStdString()});
    }
    return ports;
}

} // namespace kv7000
