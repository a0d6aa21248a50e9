/*
 * Starts a program with posix_spawnp and gathers what it writes through two pipes. readLine,
 * waitForError and wait all go through collect, which moves whatever the pipes hold into m_output
 * and m_errors, so text that one call picks up is there for the next. The exit status is stored
 * once in m_status, and terminate relies on it to know whether the process may still be signalled.
 */
#include "child_process.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kv7000::sensor::test {

namespace {

using namespace std::chrono_literals;

// Close-on-exec keeps these descriptors out of started programs; a stray copy of a write end would
// keep the reader from seeing the end of the output. The read end does not block, so collect can
// read until nothing is left. If pipe fails, both ends stay -1.
std::array<int, 2> makePipe() {
    std::array<int, 2> ends{-1, -1};
    if (::pipe(ends.data()) == 0) {
        ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
        ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
        ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    }
    return ends;
}

} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args) {
    const std::array<int, 2> out = makePipe();
    const std::array<int, 2> err = makePipe();
    m_stdout.reset(out[0]);
    m_stderr.reset(err[0]);
    // The write ends are held only for this constructor. While the parent kept one open, read
    // would not return 0 after the program's end.
    const FileDescriptor outWrite(out[1]);
    const FileDescriptor errWrite(err[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    // argv points into these strings, so it is filled only after the last word is in; growing the
    // vector later could move them.
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // A failed start leaves -1, which started(), wait() and terminate() test for.
    if (::posix_spawnp(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        m_pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    // A polite end first, so that the program can clean up (socat removes its link).
    terminate(std::chrono::seconds(2));
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (true) {
        if (const std::size_t end = m_output.find('\n'); end != std::string::npos) {
            std::string line = m_output.substr(0, end);
            m_output.erase(0, end + 1);
            return line;
        }
        // Rounded up, so that a rest below one millisecond does not become a poll of 0 and a busy
        // loop.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (!m_stdout.isOpen() || left <= 0ms) {
            return std::nullopt;
        }
        collect(left);
    }
}

// Reads what the pipes hold, waiting up to `timeout` for something; false when nothing came and
// no pipe reached its end.
bool ChildProcess::collect(std::chrono::milliseconds timeout) {
    // poll skips negative descriptors, so a pipe that is already closed can stay in the array.
    std::array<pollfd, 2> fds{pollfd{m_stdout.get(), POLLIN, 0}, pollfd{m_stderr.get(), POLLIN, 0}};
    if (::poll(fds.data(), fds.size(), static_cast<int>(timeout.count())) <= 0) {
        return false;
    }
    const auto take = [](FileDescriptor& fd, std::string& text) {
        bool changed = false;
        std::array<char, 4096> buffer{};
        ssize_t n = 0;
        while (fd.isOpen() && (n = ::read(fd.get(), buffer.data(), buffer.size())) > 0) {
            text.append(buffer.data(), static_cast<std::size_t>(n));
            changed = true;
        }
        if (n == 0 && fd.isOpen()) {
            fd.reset(); // the program closed its end
            changed = true;
        }
        return changed;
    };
    const bool fromOut = take(m_stdout, m_output);
    const bool fromErr = take(m_stderr, m_errors);
    return fromOut || fromErr;
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
    if (m_pid <= 0) {
        return std::nullopt;
    }
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!m_status) {
        // Emptied before each check, because a program blocked on a full pipe would not end.
        collect(0ms);
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            // A process can be reaped only once, so later calls use this stored status.
            m_status = status;
            break;
        }
        if (done < 0 || Clock::now() >= deadline) {
            return std::nullopt;
        }
        collect(10ms); // returns early when output comes
    }
    // The output written just before the end is still in the pipes.
    while ((m_stdout.isOpen() || m_stderr.isOpen()) && collect(100ms)) {
    }
    if (!WIFEXITED(*m_status)) {
        return std::nullopt;
    }
    return WEXITSTATUS(*m_status);
}

bool ChildProcess::waitForError(std::string_view text, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    // Found text is not removed, so a second call with the same text returns at once.
    while (m_errors.find(text) == std::string::npos) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (!m_stderr.isOpen() || left <= 0ms) {
            return false;
        }
        collect(left);
    }
    return true;
}

std::optional<int> ChildProcess::terminate(std::chrono::milliseconds timeout, int signal) {
    // Once the process has been reaped its id may belong to another one, so no signal is sent and
    // the stored result is returned.
    if (m_pid <= 0 || m_status) {
        return m_status && WIFEXITED(*m_status) ? std::optional(WEXITSTATUS(*m_status))
                                                : std::nullopt;
    }
    ::kill(m_pid, signal);
    const std::optional<int> code = wait(timeout);
    if (!m_status) {
        ::kill(m_pid, SIGKILL);
        // Reaps the killed process. The returned code is still that of the first wait, which is
        // none.
        wait(timeout);
    }
    return code;
}

} // namespace kv7000::sensor::test
