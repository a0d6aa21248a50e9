#pragma once

#include "sensor/dial_settings.h"
#include "sensor/slave_settings.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kv7000::sensor {

// What kv7000-sensor is asked to do.
struct CommandLine {
    enum class Action { Run, Help, Version, Error };

    Action action = Action::Run;
    SlaveSettings slave;
    bool paced = false;
    bool verbose = false;
    std::string link; // symlink to create to the slave device; empty for none
    // Serve the line as RTU over TCP on 127.0.0.1 at this port (0: a free one) instead of
    // printing the device.
    std::optional<std::uint16_t> tcpListen;
    // Call a DTU listener at this place, as a DTU does, instead of printing the device.
    std::optional<DialSettings> dial;
    std::string error; // why the arguments were refused, for Action::Error

    friend bool operator==(const CommandLine&, const CommandLine&) = default;
};

// Reads the arguments after the program name; the first one that is refused ends the reading.
CommandLine parseCommandLine(std::span<const std::string_view> args);

// The --help text.
std::string usageText();

} // namespace kv7000::sensor
