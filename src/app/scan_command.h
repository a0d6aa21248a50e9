#pragma once

#include "finder/finder_options.h"
#include "qt/tool_port.h"

#include <QString>
#include <ostream>
#include <utility>
#include <vector>

namespace kv7000 {

// Runs the search of --scan over the port on the ports named by --port, or on every port of its
// map when none is named, and prints a line for each device found and a last line with the count
// and the time (on `out`), and each port that cannot be opened (on `err`). The exit code: 0 when
// something was found, 1 when nothing was.
int runScan(FinderOptions search, ToolPort& port,
            const std::vector<std::pair<int, QString>>& namedPorts, std::ostream& out,
            std::ostream& err);

} // namespace kv7000
