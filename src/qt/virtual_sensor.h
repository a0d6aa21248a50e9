#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace kv7000 {

// A virtual sensor started inside the tool for the demo: a sensor on a pty whose device the
// tool maps to COM1. Only where ptys exist.
class VirtualSensor {
public:
    // Starts one; nothing when this system has no ptys or none can be opened.
    static std::unique_ptr<VirtualSensor> start(QString* error);

    virtual ~VirtualSensor() = default;
    virtual QString devicePath() const = 0;
};

} // namespace kv7000
