#pragma once

#include "datalog/value_point.h"

#include <string>
#include <string_view>

namespace kv7000 {

// The first line of a data log.
std::string valueCsvHeader();

// One point as a CSV row (no line end): time, station, moisture in %, voltage in V, the first
// register and the raw registers in hex (04D2 0CE4 ...). A value the point lacks is an empty
// field. `time` is the point's wall-clock time as the caller writes it.
std::string valueCsvRow(const ValuePoint& point, std::string_view time);

} // namespace kv7000
