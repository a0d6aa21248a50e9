// Any text as an operator script, run against the tool on the fake port with a wake queue, the
// line silent: the sensor sleeps. It must never crash; it ends with 0, or with 2 and one line
// "script:LINE: reason"; what it prints stays within what its lines can ask for; and the requests
// that wait for the sensor stay within the requests the script sent.

#include "fuzz_tool.h"
#include "handlers/startup.h"
#include "handlers/wiring.h"
#include "script/operator_script.h"
#include "wake/wake_queue.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>

using namespace kv7000;
using namespace kv7000::fuzzing;

namespace {

// A script's wait lets the tool's time pass at once: a tick of the polling timer while it runs,
// the monitor's and the queue's deadlines.
class InstantHost : public ScriptHost {
public:
    InstantHost(Tool& tool, WakeQueue& wake, testing::FakeSerialPort& port)
        : m_tool(tool)
        , m_wake(wake)
        , m_port(port) {}

    void wait(int milliseconds) override {
        m_port.now += std::chrono::milliseconds(std::max(milliseconds, 0));
        if (m_tool.window.Timer2.enabled) {
            tick(m_tool);
        }
        m_tool.monitor.advance(m_port.now);
        m_wake.advance(m_port.now);
    }
    int receiveThreshold() const override { return m_port.RThreshold(); }
    bool stopped() const override { return false; }

private:
    Tool& m_tool;
    WakeQueue& m_wake;
    testing::FakeSerialPort& m_port;
};

// Room for one printed line of the window: a field's text may be as long as the script itself.
constexpr std::size_t LineRoom = 512;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    testing::FakeSerialPort port;
    CountingOutlet messages;
    Tool tool(port, messages);
    tool.clock = [&port] { return port.now; };
    connectHandlers(tool);
    WakeQueue wake(tool, [&port] { return port.now; });
    InstantHost host(tool, wake, port);
    load(tool);

    std::istringstream script(text);
    std::ostringstream out;
    std::ostringstream err;
    const int exitCode = runOperatorScript(script, tool, host, out, err, &wake);

    REQUIRE(exitCode == 0 || exitCode == 2);
    const std::string reason = err.str();
    REQUIRE((exitCode == 0) == reason.empty());
    REQUIRE(exitCode == 0 ||
            (reason.starts_with("script:") && std::count(reason.begin(), reason.end(), '\n') == 1));
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    REQUIRE(out.str().size() <= (lines + port.written.size()) * (size + LineRoom));
    REQUIRE(wake.waiting().size() <= port.written.size());
    return 0;
}
