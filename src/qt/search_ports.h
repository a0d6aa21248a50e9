#pragma once

#include "finder/finder_options.h"
#include "qt/port_map.h"

#include <QString>
#include <set>
#include <vector>

namespace kv7000 {

// Whether two device names of the port map are one device: the same file once links are
// followed, or the same text where there is no such file (a device name).
bool sameDevice(const QString& a, const QString& b);

// The ports of the map a search goes through: those numbered in `numbers`, or all when it is
// empty. A device that two entries name (a link and its target, two links to one adapter) is
// searched once, under the lower number.
std::vector<FinderPort> searchPorts(const PortMap& map, const std::set<int>& numbers = {});

} // namespace kv7000
