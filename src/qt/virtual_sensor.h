#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace kv7000 {

// How the demo's sensor behaves.
struct VirtualSensorOptions {
    // Sleeps and wakes as its sleep-time and wake-time registers say, deaf while asleep.
    bool sleeping = false;
    // One sensor second, scaled down so that the listen mode shows uploads within a second or two.
    std::chrono::milliseconds sensorSecond{100};
};

// A virtual sensor started inside the tool for the demo: a sensor on a pty whose device the
// tool maps to COM1. Only where ptys exist.
class VirtualSensor {
public:
    // Starts one; nothing when this system has no ptys or none can be opened.
    static std::unique_ptr<VirtualSensor> start(QString* error,
                                                const VirtualSensorOptions& options = {});

    virtual ~VirtualSensor() = default;
    virtual QString devicePath() const = 0;
};

} // namespace kv7000
