#pragma once

#include "finder/finder_options.h"
#include "qt/port_map.h"

#include <QString>
#include <ostream>
#include <utility>
#include <vector>

namespace kv7000 {

// Runs the search of --scan on the ports named by --port, or on every port of the map when none
// is named, and prints a line for each device found and a last line with the count and the time
// (on `out`), and each port that cannot be opened (on `err`). The exit code: 0 when something
// was found, 1 when nothing was.
int runScan(FinderOptions search, const PortMap& map,
            const std::vector<std::pair<int, QString>>& namedPorts, std::ostream& out,
            std::ostream& err);

} // namespace kv7000
