#pragma once

#include "monitor/exchange.h"
#include "monitor/exchange_monitor.h"
#include "monitor/wording.h"

#include <string>
#include <string_view>

namespace kv7000 {

// The first line of an exchange log.
std::string exchangeCsvHeader();

// One exchange as a CSV row (no line end): time, kind, station, function, request hex, reply hex,
// meaning (in `wording`'s language), round trip in ms, outcome. `time` is the wall-clock time the
// caller gives the exchange. The kind of an exchange of a search for sensors is "scan-" and its
// kind's name.
std::string exchangeCsvRow(const Exchange& exchange, std::string_view time,
                           const Wording& wording = chineseWording());

// The kind's name in logs and scripts: read, write, addresschange, addressread, other, upload,
// noise.
std::string_view kindName(ExchangeKind kind);

// The exchange's request and reply meanings in one text: 读 站1 寄存器0 起 7 个 → 水分 12.34 %, ...
std::string exchangeMeaning(const Exchange& exchange, const Wording& wording = chineseWording());

// The counters in one line: requests=N answered=N noreply=N badcrc=N exceptions=N
// wrongstation=N uploads=N.
std::string countersLine(const ExchangeCounters& counters);

// A CSV field, quoted when it holds a comma, a quote or a line end.
std::string csvField(std::string_view text);

} // namespace kv7000
