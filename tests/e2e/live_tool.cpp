/*
 * Runs the tool inside the test's process against a sensor on a pseudo-terminal. startTool builds
 * sensor, port, tool and timer driver, each from the one before, and TearDown drops them in
 * reverse. Start-up and clicks go through the tool's gate, which syncs the timer after the
 * handlers. Tests then spin Qt's event loop with waitFor or runEventLoop so that events are
 * delivered.
 */
#include "live_tool.h"

#include "shell/event_map.h"
#include "shell/startup.h"

#include <QEventLoop>
#include <QTimer>

namespace kv7000::testing {

// Returns at once if done already holds, otherwise checks it every 2 ms until timeoutMs is over.
// The result is a fresh call of done, so it is called many times and must not change anything.
bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    if (done()) {
        return true;
    }
    // A real event loop, so that waiting costs no CPU: the predicate is checked every few ms.
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    check.start(2);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

void runEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

sensor::PtySensorSettings LiveToolFixture::sensorSettings() {
    sensor::PtySensorSettings settings;
    settings.slave.registers = knownRegisters;
    settings.slave.drift = false;
    return settings;
}

void LiveToolFixture::startTool(const sensor::PtySensorSettings& settings) {
    sensor = std::make_unique<sensor::PtySensor>(settings);
    PortMap map;
    map.setDevice(1, QString::fromStdString(sensor->slavePath()));
    port = std::make_unique<QtSerialPort>(map);
    tool = std::make_unique<Tool>(*port, messages);
    timer = std::make_unique<Timer2Driver>(*tool);
    // Set before Form_Load runs, so that the timer is synced after the start-up too.
    tool->gate.setAfterHandlers([this] { timer->sync(); });
    tool->gate.run([this] { Form_Load(*tool); });
}

// The tool holds a reference to the port and the timer driver one to the tool, so the users go
// first.
void LiveToolFixture::TearDown() {
    timer.reset();
    tool.reset();
    port.reset();
    sensor.reset();
}

void LiveToolFixture::click(const char* button) {
    const ButtonHandler* handler = findButtonHandler(button);
    ASSERT_NE(handler, nullptr) << button;
    tool->gate.run([this, handler] { (*handler)(*tool); });
}

void LiveToolFixture::startPolling(int intervalMs) {
    tool->window.txtTimerSet.text = std::to_string(intervalMs);
    click("cmdOneM");
}

} // namespace kv7000::testing
