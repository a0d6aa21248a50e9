#pragma once

#include <functional>
#include <span>

namespace kv7000 {

// What a floor shows of each poll, if anything: told after the request is written and after each
// read of the reply.
struct FloorView {
    std::function<void()> requested;
    std::function<void(std::span<const unsigned char>)> answered;
};

// The least a Qt program does to poll a sensor: a QTimer every `intervalMs` writes the 8-byte
// request for 7 holding registers of station 1 to the port's descriptor, and a QSocketNotifier
// reads the reply, on the event dispatcher of the application the caller made. No framing, no
// checks, no monitor. Runs the event loop; the exit status for main.
int pollFloor(const char* program, const char* device, int intervalMs, const FloorView& view = {});

} // namespace kv7000
