/*
 * Builds the tool around a simulated sensor and takes it down again in reverse order, because the
 * later objects hold references to the earlier ones.
 */
#include "live_tool.h"

#include "handlers/startup.h"
#include "handlers/wiring.h"

namespace kv7000::testing {

sensor::PtySensorSettings LiveToolFixture::sensorSettings() {
    sensor::PtySensorSettings settings;
    settings.slave.registers = knownRegisters;
    settings.slave.drift = false;
    return settings;
}

void LiveToolFixture::startTool(const sensor::PtySensorSettings& settings) {
    // Comes first, since the port map needs the path of the sensor's pty.
    sensor = std::make_unique<sensor::PtySensor>(settings);
    PortMap map;
    map.setDevice(1, QString::fromStdString(sensor->slavePath()));
    port = std::make_unique<ToolPort>(map);
    tool = std::make_unique<Tool>(*port, messages);
    connectHandlers(*tool);
    timer = std::make_unique<Timer2Driver>(*tool);
    monitorTimer = std::make_unique<MonitorTimer>(tool->monitor);
    port->setLineObserver(monitorTimer.get());
    tool->gate.setAfterHandlers([this] { timer->sync(); });
    // Loads last, once handlers, timers and the line observer are in place to see the start-up
    // traffic.
    load(*tool);
}

void LiveToolFixture::TearDown() {
    if (port) {
        // Detached before the timer it points to is destroyed; port is null if startTool() was not
        // called.
        port->setLineObserver(nullptr);
    }
    monitorTimer.reset();
    timer.reset();
    tool.reset();
    port.reset();
    sensor.reset();
}

void LiveToolFixture::click(const char* button) {
    ASSERT_TRUE(kv7000::click(*tool, button)) << button;
}

void LiveToolFixture::startPolling(int intervalMs) {
    tool->window.txtTimerSet.text = std::to_string(intervalMs);
    click("cmdOneM");
}

} // namespace kv7000::testing
