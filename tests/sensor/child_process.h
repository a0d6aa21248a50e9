#pragma once

#include "sensor/file_descriptor.h"

#include <chrono>
#include <optional>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace kv7000::sensor::test {

// A program started with its standard output and error on pipes. The destructor ends it by its
// process id if it still runs; nothing here waits a fixed time, only up to a deadline.
class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    // `program` is a path, or a name looked up on the PATH.
    ChildProcess(const std::string& program, const std::vector<std::string>& args);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }
    // The next line of standard output, without its newline; none if it does not come in time.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    // Waits for the program to end, collecting its output; the exit code, or none when it is
    // still running at the deadline or was ended by a signal.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    // Sends `signal`, then wait(); SIGKILL if it is still running after `timeout`.
    std::optional<int> terminate(std::chrono::milliseconds timeout, int signal = SIGTERM);
    // Reads until standard error holds `text`; false if it does not come in time.
    bool waitForError(std::string_view text, std::chrono::milliseconds timeout);

    const std::string& output() const { return m_output; } // what was not taken by readLine
    const std::string& errors() const { return m_errors; }

private:
    bool collect(std::chrono::milliseconds timeout);

    pid_t m_pid = -1;
    FileDescriptor m_stdout;
    FileDescriptor m_stderr;
    std::string m_output;
    std::string m_errors;
    std::optional<int> m_status;
};

} // namespace kv7000::sensor::test
