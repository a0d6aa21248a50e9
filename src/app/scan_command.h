#pragma once

#include "finder/finder_options.h"
#include "qt/exchange_log_file.h"
#include "qt/tool_port.h"
#include "qt/value_log_file.h"

#include <QString>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace kv7000 {

// Runs the search of --scan over the port on the ports named by --port, or on every port of its
// map when none
// is named, each device once. Prints a line for each device as it is found and a last line with
// the count and the time (on `out`), and each port that cannot be opened or goes away (on `err`).
// Every exchange of the search goes into `log` and every value it carries into `values`, when
// they are given. A signal (SIGTERM, SIGINT, SIGHUP) ends it early: the port is closed, what was
// found is printed and the last line says it was interrupted. The exit code: 0 when something was
// found, 1 when nothing was; 130 after SIGINT.
int runScan(FinderOptions search, ToolPort& port,
            const std::vector<std::pair<int, QString>>& namedPorts, ExchangeLogFile& log,
            std::unique_ptr<ValueLogFile> values, std::ostream& out, std::ostream& err);

} // namespace kv7000
