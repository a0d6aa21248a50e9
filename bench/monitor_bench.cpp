// The exchange monitor's cost per poll: the same polling run through the tool's handlers on the
// fake port, once with the monitor watching the line and once without, in one run.
#include "fake_serial_port.h"
#include "form/tool.h"
#include "handlers/receive_handler.h"
#include "handlers/startup.h"
#include "handlers/wiring.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using namespace kv7000;

class NoMessages : public MessageOutlet {
public:
    void show(const Message&) override {}
};

// CPU time of this process, in microseconds.
double cpuMicros() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

const std::vector<std::uint8_t> Reply = {0x01, 0x03, 0x0E, 0x04, 0xD2, 0x0C, 0xE4, 0x27, 0x10, 0x01,
                                         0xF4, 0x00, 0x0A, 0x00, 0x0A, 0x00, 0x00, 0x31, 0x91};

// CPU per poll in microseconds over `polls` ticks, each answered at once.
double pollCost(bool watched, int polls) {
    testing::FakeSerialPort port;
    NoMessages messages;
    Tool tool(port, messages);
    connectHandlers(tool);
    load(tool);
    if (!watched) {
        port.setLineObserver(nullptr);
    }
    tool.window.txtTimerSet.text = "50";
    click(tool, "cmdOneM");
    const double start = cpuMicros();
    for (int poll = 0; poll < polls; ++poll) {
        port.now += std::chrono::milliseconds(50);
        tick(tool);
        port.now += std::chrono::milliseconds(20);
        port.deliver(Reply);
        port.operations.clear();
        port.written.clear();
        tool.monitor.advance(port.now);
    }
    return (cpuMicros() - start) / polls;
}

} // namespace

int main() {
    constexpr int Polls = 200000;
    constexpr int Rounds = 3;
    std::vector<double> ratios;
    std::printf("round | without monitor | with monitor | ratio\n");
    for (int round = 0; round < Rounds; ++round) {
        // Rotated order, so neither side always runs first.
        const bool watchedFirst = round % 2 == 1;
        const double first = pollCost(watchedFirst, Polls);
        const double second = pollCost(!watchedFirst, Polls);
        const double with = watchedFirst ? first : second;
        const double without = watchedFirst ? second : first;
        std::printf("%5d | %12.2f us | %9.2f us | %.2f\n", round + 1, without, with,
                    with / without);
        ratios.push_back(with / without);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("median ratio %.2f (CPU per poll of the handlers on the fake port, no system "
                "calls; the monitor's share of a real poll is smaller)\n",
                ratios[ratios.size() / 2]);
    return 0;
}
