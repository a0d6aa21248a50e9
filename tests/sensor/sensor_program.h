#pragma once

#include "child_process.h"

#include <memory>
#include <string>
#include <vector>

namespace kv7000::sensor::test {

// kv7000-sensor started as a child process, with the device path it printed first.
struct SensorProgram {
    std::unique_ptr<ChildProcess> process;
    std::string path; // empty when the program did not start or printed no path in time
};

inline SensorProgram startSensorProgram(const std::vector<std::string>& args) {
    SensorProgram program{std::make_unique<ChildProcess>(KV7000_SENSOR_PROGRAM, args), {}};
    if (program.process->started()) {
        program.path = program.process->readLine(std::chrono::seconds(5)).value_or("");
    }
    return program;
}

} // namespace kv7000::sensor::test
