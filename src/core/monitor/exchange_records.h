#pragma once

#include "monitor/bounded_list.h"
#include "monitor/exchange.h"

namespace kv7000 {

// The last exchanges, for the traffic window.
using ExchangeRecords = BoundedList<Exchange>;

} // namespace kv7000
