#pragma once

#include "monitor/line_time.h"

#include <QTimer>
#include <optional>

namespace kv7000 {

// Arms a single-shot timer for a moment on the line's clock (at once when it has passed), or
// stops it when there is nothing to wait for.
void armFor(QTimer& timer, std::optional<LineTime> deadline);

} // namespace kv7000
