#pragma once

#include <QSocketNotifier>
#include <memory>
#include <optional>

namespace kv7000 {

// Ends the program cleanly on SIGTERM, SIGINT and SIGHUP: the event loop is left, so that the
// destructors close the serial port and its lock file goes with it. While it lives the signals
// are caught; an application object must exist first. On Windows it does nothing.
class SignalExit {
public:
    SignalExit();
    ~SignalExit();
    SignalExit(const SignalExit&) = delete;
    SignalExit& operator=(const SignalExit&) = delete;

    // The exit code the signal that came asks for (0, or 128 + the signal for SIGINT); nothing
    // while none came.
    static std::optional<int> exitCode();

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace kv7000
