#pragma once

#include "qt/port_map.h"

#include <QString>
#include <optional>

namespace kv7000 {

// Gives a DTU that registered a port number of its own, dtu:IDENTITY on the first number with no
// entry, unless an entry names it already. The number, or nothing when every number is taken.
std::optional<int> mapDtuEntry(PortMap& map, const QString& identity);

} // namespace kv7000
