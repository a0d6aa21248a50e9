#include "qt/signal_exit.h"

#include <QCoreApplication>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kv7000 {

#if defined(Q_OS_UNIX)
namespace {

constexpr int CaughtSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int SignalExitBase = 128;

// The signal handler may only note the signal and write to a pipe; the notifier on the pipe's
// other end does the rest on the event loop.
volatile std::sig_atomic_t caughtSignal = 0;
int signalPipe[2] = {-1, -1};

void noteSignal(int number) {
    caughtSignal = number;
    const char byte = 0;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

int exitCodeOf(int number) {
    return number == SIGINT ? SignalExitBase + number : 0;
}

} // namespace

SignalExit::SignalExit() {
    if (::pipe(signalPipe) != 0) {
        return;
    }
    for (const int end : signalPipe) {
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    }
    m_notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [] {
        char byte = 0;
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        QCoreApplication::exit(exitCodeOf(caughtSignal));
    });
    // No SA_RESTART: a script blocked reading its standard input gets to its end and stops.
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    for (const int number : CaughtSignals) {
        ::sigaction(number, &action, nullptr);
    }
}

SignalExit::~SignalExit() {
    if (!m_notifier) {
        return;
    }
    for (const int number : CaughtSignals) {
        std::signal(number, SIG_DFL);
    }
    m_notifier.reset();
    for (int& end : signalPipe) {
        ::close(end);
        end = -1;
    }
}

std::optional<int> SignalExit::exitCode() {
    if (caughtSignal == 0) {
        return std::nullopt;
    }
    return exitCodeOf(caughtSignal);
}

#else

SignalExit::SignalExit() = default;
SignalExit::~SignalExit() = default;

std::optional<int> SignalExit::exitCode() {
    return std::nullopt;
}

#endif

} // namespace kv7000
