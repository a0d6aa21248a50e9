// kv7000-sensor: one virtual sensor on a pty, until SIGINT, SIGTERM or SIGHUP.

#include "sensor/command_line.h"
#include "sensor/dtu_dialer.h"
#include "sensor/pty_sensor.h"
#include "sensor/tcp_bridge.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using namespace kv7000::sensor;

// Exit status for refused arguments; failures while starting or running give 1.
constexpr int UsageError = 2;

void traceToStderr(Direction direction, std::span<const std::uint8_t> bytes) {
    // The line is built whole and written with one call, so output from elsewhere does not split
    // it. Received bytes 01 03 give "<- 01 03".
    std::string line = direction == Direction::Received ? "<-" : "->";
    for (const std::uint8_t byte : bytes) {
        // Room for a space, two hex digits and the terminating zero.
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", byte);
        line += hex;
    }
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

// Replaces an old link, but never a file that is not a link.
bool makeLink(const std::filesystem::path& link, const std::string& target) {
    std::error_code error;
    if (std::filesystem::is_symlink(link, error)) {
        std::filesystem::remove(link, error);
    }
    // Only this call's result counts, as it overwrites the earlier error. If the name is still
    // taken, by an ordinary file or a link that could not be removed, it fails and leaves that in
    // place.
    std::filesystem::create_symlink(target, link, error);
    if (error) {
        std::fprintf(stderr, "kv7000-sensor: cannot link %s: %s\n", link.c_str(),
                     error.message().c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const CommandLine command = parseCommandLine(args);
    switch (command.action) {
    case CommandLine::Action::Error:
        std::fprintf(stderr, "kv7000-sensor: %s\nTry 'kv7000-sensor --help'.\n",
                     command.error.c_str());
        return UsageError;
    case CommandLine::Action::Help:
        std::fputs(usageText().c_str(), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::printf("kv7000-sensor %s\nLicence: GPL-3.0-or-later\n", KV7000_VERSION);
        return 0;
    case CommandLine::Action::Run:
        break;
    }

    // Blocked before the sensor's thread starts, so that it inherits the mask and the signals
    // are taken here by sigwait.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    PtySensorSettings settings{command.slave, command.paced, {}};
    // Without verbose the trace stays empty.
    if (command.verbose) {
        settings.trace = traceToStderr;
    }
    try {
        PtySensor sensor(std::move(settings));
        // The link is made before anything is printed, so whoever waits for the output finds it in
        // place.
        if (!command.link.empty() && !makeLink(command.link, sensor.slavePath())) {
            return 1;
        }
        // Declared after the sensor, so that an exception destroys them first, while the device
        // they use still has its sensor.
        std::unique_ptr<TcpBridge> bridge;
        std::unique_ptr<DtuDialer> dialer;
        // Tests whether a port was given, not its value, so port 0 counts. The dial settings are
        // looked at only when there is none.
        if (command.tcpListen) {
            bridge = std::make_unique<TcpBridge>(sensor.slavePath(),
                                                 command.slave.ownBaud.value_or(DefaultBaud),
                                                 *command.tcpListen);
            // Asks the bridge for the port, because with 0 the number is known only once it
            // listens.
            std::printf("tcp://127.0.0.1:%u\n", static_cast<unsigned>(bridge->port()));
        } else {
            if (command.dial) {
                dialer = std::make_unique<DtuDialer>(
                    sensor.slavePath(), command.slave.ownBaud.value_or(DefaultBaud), *command.dial);
            }
            std::printf("%s\n", sensor.slavePath().c_str());
        }
        // Output to a pipe is fully buffered and the process now blocks, so without this a waiting
        // parent would read nothing.
        std::fflush(stdout);

        int signal = 0;
        // sigwait returns an error number on failure, and the loop repeats until a signal has been
        // taken.
        while (sigwait(&endSignals, &signal) != 0) {
        }
        // The carriers go before the sensor stops, since they work on its device.
        bridge.reset();
        dialer.reset();
        sensor.stop();
        if (!command.link.empty()) {
            // Takes the overload that does not throw, so a link that is already gone leaves the
            // exit status at 0.
            std::error_code ignored;
            std::filesystem::remove(command.link, ignored);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kv7000-sensor: %s\n", error.what());
        return 1;
    }
    return 0;
}
