#pragma once

#include "form/tool.h"
#include "qt/monitor_timer.h"
#include "qt/timer2_driver.h"
#include "qt/tool_port.h"
#include "recording_outlet.h"
#include "sensor/pty_sensor.h"
#include "wait_for.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace kv7000::testing {

// The tool as the program runs it: the real QSerialPort adapter on COM1 mapped to a virtual
// sensor on a pty, ticks and port events through the event gate, started up.
class LiveToolFixture : public ::testing::Test {
protected:
    // Settings of the sensor; call before startTool().
    sensor::PtySensorSettings sensorSettings();
    void startTool(const sensor::PtySensorSettings& settings);
    void TearDown() override;

    void click(const char* button);
    // Starts cyclic reading at `intervalMs`.
    void startPolling(int intervalMs);

    std::unique_ptr<sensor::PtySensor> sensor;
    std::unique_ptr<ToolPort> port;
    RecordingOutlet messages;
    std::unique_ptr<Tool> tool;

    std::unique_ptr<Timer2Driver> timer;
    std::unique_ptr<MonitorTimer> monitorTimer;
};

// Sensor registers of these tests, without drift: 12.34 %, 3.30 V, 1.0000, 5.00, 10, 10, 0, 750.
inline constexpr sensor::RegisterValues knownRegisters{1234, 3300, 10000, 500, 10, 10, 0, 750};

} // namespace kv7000::testing
