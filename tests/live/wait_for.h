#pragma once

#include <functional>

namespace kv7000::testing {

// Runs the event loop until `done` holds or `timeoutMs` passed; whether it held. The predicate
// is checked every millisecond on a real event loop, so waiting costs no CPU; not for timing.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000);
// Runs the event loop for `ms`.
void runEventLoop(int ms);

} // namespace kv7000::testing
