// What the tool costs while it polls, and how soon its window is up:
//   - kv7000-tool --virtual-sensor --script, polling every 50 ms for 60 s: CPU share of one core
//     and resident memory, sampled from /proc (goal: under 1% of one core);
//   - the window doing the same on the offscreen platform (goal: under 60 MB resident);
//   - time from the start of the process to the window shown, offscreen (goal: under 300 ms).
// Both measured programs include the virtual sensor's thread, as the demo runs it.
//
//   load_bench [SECONDS] [STARTS]      (60 and 20 unless given; the script polls three times)
//
// The window runs in a child process of this same program, which mirrors kv7000-tool's window
// start (virtual sensor on COM1, the tool window loaded, centred and shown) and reports once the
// window has painted itself.

#include "bench_support.h"
#include "qt/main_window.h"
#include "qt/port_map.h"
#include "qt/qt_serial_port.h"
#include "qt/tool_window.h"
#include "qt/virtual_sensor.h"

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using namespace kv7000;
using namespace kv7000::bench;

constexpr int IntervalMs = 50;
// Runs of the script polling; the run with the median CPU share is shown, as a machine shared
// with other work now and then lends a run its noise.
constexpr int ScriptRuns = 3;
// Start-up of the measured program, left out of the CPU share.
constexpr int SettleMs = 2000;

const char* const PollChild = "--window-poll";
const char* const ShownChild = "--window-shown";

// CPU time (user and system) of a process in seconds, and its resident memory in MB.
struct Usage {
    double cpuSeconds = 0.0;
    double residentMb = 0.0;
    double peakResidentMb = 0.0;
};

Usage usageOf(qint64 pid) {
    Usage usage;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name, which may hold blanks, start after its closing parenthesis.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0.0;
    for (int i = 3; fields >> field && i <= 15; ++i) {
        if (i == 14 || i == 15) {
            ticks += std::stod(field);
        }
    }
    usage.cpuSeconds = ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string key; status >> key;) {
        double kb = 0.0;
        if (key == "VmRSS:" && status >> kb) {
            usage.residentMb = kb / 1024.0;
        } else if (key == "VmHWM:" && status >> kb) {
            usage.peakResidentMb = kb / 1024.0;
        }
    }
    return usage;
}

struct PollFigures {
    double cpuShare = 0.0; // percent of one core
    Usage end;
    std::string counters; // what the program reported of its polls
};

// Lets a started process settle, then measures it over `seconds` of polling and ends it.
PollFigures measurePolling(QProcess& process, int seconds) {
    PollFigures figures;
    // Plain sleeps: a parent that woke often would lend the measured program its noise.
    std::this_thread::sleep_for(std::chrono::milliseconds(SettleMs));
    const Usage start = usageOf(process.processId());
    const auto from = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    figures.end = usageOf(process.processId());
    const double elapsed = std::chrono::duration<double>(Clock::now() - from).count();
    figures.cpuShare = 100.0 * (figures.end.cpuSeconds - start.cpuSeconds) / elapsed;
    process.closeWriteChannel();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    figures.counters = process.readAllStandardOutput().simplified().toStdString();
    return figures;
}

PollFigures scriptPolling(int seconds) {
    QProcess tool;
    tool.start(QStringLiteral(KV7000_BENCH_TOOL), {"--virtual-sensor", "--script", "-"});
    // The script waits longer than the measurement, then reports its counters; the counters
    // start at 1, so lblCounter - 1 polls were sent and lblErrCounter - 1 replies came.
    const std::string script = "type txtTimerSet " + std::to_string(IntervalMs) +
                               "\nclick cmdOneM\nwait " +
                               std::to_string(SettleMs + seconds * 1000 + 500) +
                               "\nclick cmdStopOnce\nwait 300\nprint lblCounter\n"
                               "print lblErrCounter\n";
    tool.waitForStarted();
    tool.write(script.c_str());
    tool.waitForBytesWritten();
    tool.closeWriteChannel();
    return measurePolling(tool, seconds);
}

QProcessEnvironment offscreen() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

PollFigures windowPolling(const QString& self, int seconds) {
    QProcess window;
    window.setProcessEnvironment(offscreen());
    window.start(self, {PollChild});
    return measurePolling(window, seconds);
}

// Milliseconds from the start of each child to its window shown.
std::vector<double> windowStarts(const QString& self, int starts) {
    std::vector<double> times;
    for (int i = 0; i < starts; ++i) {
        QProcess window;
        window.setProcessEnvironment(offscreen());
        const auto start = Clock::now();
        window.start(self, {ShownChild});
        if (window.waitForReadyRead(10000) && window.readLine().trimmed() == "shown") {
            times.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        window.waitForFinished(10000);
    }
    return times;
}

// The child: the window as kv7000-tool shows it, on its own virtual sensor.
class WindowChild {
public:
    bool start() {
        QString error;
        m_sensor = VirtualSensor::start(&error);
        if (!m_sensor) {
            std::cerr << "no virtual sensor: " << error.toStdString() << std::endl;
            return false;
        }
        PortMap ports;
        ports.setDevice(1, m_sensor->devicePath());
        m_port = std::make_unique<QtSerialPort>(ports);
        m_window = std::make_unique<ToolWindow>(*m_port);
        m_window->load();
        m_window->shell().centreOnScreen();
        m_window->shell().show();
        return true;
    }
    ToolWindow& window() { return *m_window; }

private:
    std::unique_ptr<VirtualSensor> m_sensor;
    std::unique_ptr<QtSerialPort> m_port;
    std::unique_ptr<ToolWindow> m_window;
};

// Says "shown" once the window has painted itself, then ends.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, [] {
                std::cout << "shown" << std::endl;
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

int runChild(const std::string& mode) {
    WindowChild child;
    FirstPaint paint;
    if (mode == ShownChild) {
        // Watched before the window exists, so that not even its first paint is missed.
        qApp->installEventFilter(&paint);
    }
    if (!child.start()) {
        return 1;
    }
    if (mode == PollChild) {
        Tool& tool = child.window().tool();
        tool.window.txtTimerSet.text = std::to_string(IntervalMs);
        child.window().window().control<QPushButton>("cmdOneM")->click();
        // Ends once the parent closes its input; the counters then go to standard output.
        auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
        QObject::connect(input, &QSocketNotifier::activated, [&tool] {
            std::cout << "lblCounter=" << tool.window.lblCounter.caption
                      << " lblErrCounter=" << tool.window.lblErrCounter.caption << std::endl;
            QCoreApplication::exit(0);
        });
    }
    return QApplication::exec();
}

std::string mb(double value) {
    return fixed(value, 1) + " MB";
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == PollChild || mode == ShownChild) {
        QApplication app(argc, argv);
        return runChild(mode);
    }
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int starts = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const QString self = QCoreApplication::applicationFilePath();

    std::vector<PollFigures> scriptRuns;
    for (int run = 0; run < ScriptRuns; ++run) {
        scriptRuns.push_back(scriptPolling(seconds));
    }
    std::sort(scriptRuns.begin(), scriptRuns.end(),
              [](const PollFigures& a, const PollFigures& b) { return a.cpuShare < b.cpuShare; });
    const PollFigures& script = scriptRuns[ScriptRuns / 2];
    const PollFigures window = windowPolling(self, seconds);
    const std::vector<double> startTimes = windowStarts(self, starts);
    const Spread start = spreadOf(startTimes);

    std::cout << "Polling every " << IntervalMs << " ms for " << seconds << " s, and "
              << startTimes.size() << " of " << starts << " window starts, offscreen\n"
              << machineLine() << "\n\n"
              << "| figure | value | goal | value / goal |\n|---|---|---|---|\n"
              << "| script polling: CPU share of one core, median of " << ScriptRuns << " runs ("
              << fixed(scriptRuns.front().cpuShare, 2) << " to "
              << fixed(scriptRuns.back().cpuShare, 2) << ") | " << fixed(script.cpuShare, 2)
              << " % | under 1 % | " << ratioText(script.cpuShare, 1.0) << " |\n"
              << "| script polling: resident memory at the end (peak) | "
              << mb(script.end.residentMb) << " (" << mb(script.end.peakResidentMb)
              << ") | - | - |\n"
              << "| window polling: CPU share of one core | " << fixed(window.cpuShare, 2)
              << " % | - | - |\n"
              << "| window polling: resident memory at the end (peak) | "
              << mb(window.end.residentMb) << " (" << mb(window.end.peakResidentMb)
              << ") | under 60 MB | " << ratioText(window.end.peakResidentMb, 60.0) << " |\n"
              << "| start to window shown: median (p99) | " << fixed(start.median, 0) << " ms ("
              << fixed(start.p99, 0) << " ms) | under 300 ms | " << ratioText(start.median, 300.0)
              << " |\n\n"
              << "script counters: " << script.counters << "\nwindow counters: " << window.counters
              << "\n";
    return 0;
}
