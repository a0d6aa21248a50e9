// What polling costs, side by side, and how soon the tool is up. In one run, against one external
// virtual sensor (kv7000-sensor on its own pty), each master reading 7 registers every 50 ms:
//   - kv7000-tool --port COM1=DEVICE --script (headless), the tool's window doing the same on the
//     offscreen platform, mbpoll -l 50, a minimal libmodbus loop (libmodbus_poll) and the least
//     a Qt program does to poll (qt_poll_floor, the floor of the tool's platform): CPU per poll
//     from /proc/PID/task/*/schedstat after a warm-up, in rounds whose order rotates, and the
//     median of the per-round ratios;
//   - system calls per poll of each, counted by strace -c -f attached after the warm-up;
//   - the round trip of a read against modbus_read_registers (round_trip_bench, run from here);
//   - CPU from the start of kv7000-tool --port COM1=DEVICE --script to its first request on the
//     wire;
//   - resident memory while polling, and the time from process start to the window shown.
// Polls are the replies the sensor sent while a figure was taken (its --verbose trace).
//
//   load_bench [SECONDS] [STARTS]      (20 s a measurement and 20 window starts unless given)
//
// The window runs in a child process of this same program, which mirrors kv7000-tool's window
// (COM1 mapped to the device, the tool window loaded, centred and shown).

#include "bench_support.h"
#include "qt/main_window.h"
#include "qt/port_map.h"
#include "qt/tool_port.h"
#include "qt/tool_window.h"
#include "qt/virtual_sensor.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

namespace {

using namespace kv7000;
using namespace kv7000::bench;

constexpr int IntervalMs = 50;
constexpr int Rounds = 3;
constexpr int WarmUpMs = 3000;
constexpr int StartupRuns = 5;
constexpr int RoundTripReads = 1000;

// Goals.
constexpr double MostCpuRatioToPeers = 1.0;
constexpr double MostCpuRatioToFloor = 1.2;
constexpr double MostSyscallsPerPoll = 6.0;
constexpr double MostRoundTripRatio = 1.0;
constexpr double MostWindowRatio = 2.5;
constexpr double MostStartupCpuMs = 15.0;
constexpr double MostScriptShare = 1.0; // percent of one core
constexpr double MostWindowResidentMb = 60.0;
constexpr double MostWindowStartMs = 300.0;

const char* const PollChild = "--window-poll";
const char* const ShownChild = "--window-shown";

enum class Contender { Script, Window, Mbpoll, Libmodbus, QtFloor, FormFloor };
constexpr std::array<Contender, 6> Contenders = {Contender::Script,  Contender::Window,
                                                 Contender::Mbpoll,  Contender::Libmodbus,
                                                 Contender::QtFloor, Contender::FormFloor};

const char* nameOf(Contender contender) {
    switch (contender) {
    case Contender::Script:
        return "kv7000-tool, script";
    case Contender::Window:
        return "kv7000-tool, window (offscreen)";
    case Contender::Mbpoll:
        return "mbpoll -l 50";
    case Contender::Libmodbus:
        return "minimal libmodbus loop";
    case Contender::QtFloor:
        return "minimal Qt loop (the floor)";
    case Contender::FormFloor:
        return "minimal Qt loop showing the form (the window's floor, offscreen)";
    }
    return "";
}

void sleepMs(int ms) {
    // Plain sleeps: a parent that woke often would lend the measured programs its noise.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// CPU time of every thread of a process, in nanoseconds.
double cpuNanos(qint64 pid) {
    double total = 0.0;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double onCpu = 0.0;
        if (schedstat >> onCpu) {
            total += onCpu;
        }
    }
    return total;
}

// Resident memory of a process and its peak, in MB.
struct Resident {
    double now = 0.0;
    double peak = 0.0;
};

Resident residentOf(qint64 pid) {
    Resident resident;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string key; status >> key;) {
        double kb = 0.0;
        if (key == "VmRSS:" && status >> kb) {
            resident.now = kb / 1024.0;
        } else if (key == "VmHWM:" && status >> kb) {
            resident.peak = kb / 1024.0;
        }
    }
    return resident;
}

// kv7000-sensor on its own pty, tracing every frame to a file: the count of requests it heard
// and replies it sent is the count of polls, whoever polls.
class Sensor {
public:
    bool start() {
        m_trace = m_dir.filePath(QStringLiteral("trace"));
        m_process.setStandardErrorFile(m_trace);
        m_process.start(QStringLiteral(KV7000_BENCH_SENSOR), {"--steady", "--verbose"});
        if (!m_process.waitForReadyRead(5000)) {
            std::cerr << "kv7000-sensor did not start" << std::endl;
            return false;
        }
        m_device = QString::fromLocal8Bit(m_process.readLine().trimmed());
        m_file.open(m_trace.toStdString());
        return !m_device.isEmpty();
    }
    ~Sensor() {
        m_process.terminate();
        m_process.waitForFinished();
    }
    Sensor() = default;
    Sensor(const Sensor&) = delete;
    Sensor& operator=(const Sensor&) = delete;

    const QString& device() const { return m_device; }
    long requests() {
        takeTrace();
        return m_requests;
    }
    long replies() {
        takeTrace();
        return m_replies;
    }

private:
    void takeTrace() {
        m_file.clear();
        for (std::string line; std::getline(m_file, line);) {
            if (m_file.eof()) {
                // A line still being written: read it again whole next time.
                m_file.clear();
                m_file.seekg(-static_cast<std::streamoff>(line.size()), std::ios::cur);
                break;
            }
            if (line.rfind("<-", 0) == 0) {
                ++m_requests;
            } else if (line.rfind("->", 0) == 0) {
                ++m_replies;
            }
        }
    }

    QTemporaryDir m_dir;
    QString m_trace;
    QProcess m_process;
    QString m_device;
    std::ifstream m_file;
    long m_requests = 0;
    long m_replies = 0;
};

QProcessEnvironment offscreen() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

QString portArgument(const QString& device) {
    return QStringLiteral("COM1=") + device;
}

// Starts a contender polling the device; it polls until it is ended.
std::unique_ptr<QProcess> startContender(Contender contender, const QString& device,
                                         const QString& self) {
    auto process = std::make_unique<QProcess>();
    process->setStandardOutputFile(QProcess::nullDevice());
    switch (contender) {
    case Contender::Script: {
        process->start(QStringLiteral(KV7000_BENCH_TOOL),
                       {"--port", portArgument(device), "--script", "-"});
        process->waitForStarted();
        process->write("type txtTimerSet 50\nclick cmdOneM\nwait 86400000\n");
        process->waitForBytesWritten();
        process->closeWriteChannel();
        break;
    }
    case Contender::Window:
        process->setProcessEnvironment(offscreen());
        process->start(self, {PollChild, device});
        break;
    case Contender::Mbpoll:
        process->start(QStringLiteral("mbpoll"),
                       {"-m", "rtu", "-a", "1", "-r", "1", "-c", "7", "-t", "4", "-b", "9600", "-P",
                        "none", "-l", QString::number(IntervalMs), device});
        break;
    case Contender::Libmodbus:
        process->start(QStringLiteral(KV7000_BENCH_LIBMODBUS_POLL),
                       {device, QString::number(IntervalMs)});
        break;
    case Contender::QtFloor:
        process->start(QStringLiteral(KV7000_BENCH_QT_FLOOR),
                       {device, QString::number(IntervalMs)});
        break;
    case Contender::FormFloor:
        process->setProcessEnvironment(offscreen());
        process->start(QStringLiteral(KV7000_BENCH_FORM_FLOOR),
                       {device, QString::number(IntervalMs)});
        break;
    }
    process->waitForStarted();
    return process;
}

void stop(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
}

struct PollFigures {
    double cpuPerPollUs = 0.0;
    long polls = 0;
    double cpuShare = 0.0; // percent of one core
    Resident resident;
};

PollFigures measurePolling(Contender contender, Sensor& sensor, const QString& self, int seconds) {
    const auto process = startContender(contender, sensor.device(), self);
    sleepMs(WarmUpMs);
    const qint64 pid = process->processId();
    const double cpuFrom = cpuNanos(pid);
    const long pollsFrom = sensor.replies();
    const auto from = Clock::now();
    sleepMs(seconds * 1000);
    const double cpu = cpuNanos(pid) - cpuFrom;
    const double elapsed = std::chrono::duration<double>(Clock::now() - from).count();
    PollFigures figures;
    figures.polls = sensor.replies() - pollsFrom;
    figures.resident = residentOf(pid);
    stop(*process);
    figures.cpuShare = 100.0 * cpu / 1e9 / elapsed;
    figures.cpuPerPollUs =
        figures.polls > 0 ? cpu / 1000.0 / static_cast<double>(figures.polls) : 0.0;
    return figures;
}

// System calls per poll with strace attached to every thread after the warm-up.
std::optional<double> syscallsPerPoll(Contender contender, Sensor& sensor, const QString& self,
                                      int seconds) {
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty()) {
        return std::nullopt;
    }
    const auto process = startContender(contender, sensor.device(), self);
    sleepMs(WarmUpMs);
    QTemporaryDir dir;
    const QString summary = dir.filePath(QStringLiteral("summary"));
    const long pollsFrom = sensor.replies();
    QProcess tracer;
    tracer.start(strace, {"-c", "-f", "-o", summary, "-p", QString::number(process->processId())});
    sleepMs(seconds * 1000);
    stop(tracer);
    const long polls = sensor.replies() - pollsFrom;
    stop(*process);
    // The last line is the total: % time, seconds, µs a call, calls, [errors,] "total".
    std::ifstream file(summary.toStdString());
    std::string last;
    for (std::string line; std::getline(file, line);) {
        if (line.find("total") != std::string::npos) {
            last = line;
        }
    }
    std::istringstream fields(last);
    std::string percent;
    std::string secondsField;
    std::string perCall;
    double calls = 0.0;
    if (polls <= 0 || !(fields >> percent >> secondsField >> perCall >> calls)) {
        return std::nullopt;
    }
    return calls / static_cast<double>(polls);
}

// CPU from the start of the headless tool to its first request heard by the sensor, in ms. The
// script reads its next line only once the click is done, so the tool then rests on its input.
std::vector<double> startupCpu(Sensor& sensor) {
    std::vector<double> times;
    for (int run = 0; run < StartupRuns; ++run) {
        QProcess tool;
        tool.setStandardOutputFile(QProcess::nullDevice());
        const long heard = sensor.requests();
        tool.start(QStringLiteral(KV7000_BENCH_TOOL),
                   {"--port", portArgument(sensor.device()), "--script", "-"});
        tool.waitForStarted();
        tool.write("click comDoOnce\n");
        tool.waitForBytesWritten();
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (sensor.requests() == heard && Clock::now() < deadline) {
            sleepMs(1);
        }
        if (sensor.requests() > heard) {
            sleepMs(100);
            times.push_back(cpuNanos(tool.processId()) / 1e6);
        }
        tool.closeWriteChannel();
        if (!tool.waitForFinished(5000)) {
            stop(tool);
        }
    }
    return times;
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

// The medians and 99th percentiles of round_trip_bench's rows of the tool and of libmodbus.
struct RoundTrip {
    Spread tool;
    Spread libmodbus;
    bool measured = false;
};

RoundTrip roundTrip() {
    QProcess bench;
    bench.start(QStringLiteral(KV7000_BENCH_ROUND_TRIP), {QString::number(RoundTripReads)});
    bench.waitForFinished(-1);
    RoundTrip result;
    std::istringstream output(bench.readAllStandardOutput().toStdString());
    int found = 0;
    for (std::string line; std::getline(output, line);) {
        // | path | reads | lost | median µs | p99 µs |
        std::vector<std::string> cells;
        std::istringstream row(line);
        for (std::string cell; std::getline(row, cell, '|');) {
            cells.push_back(cell);
        }
        if (cells.size() < 6) {
            continue;
        }
        Spread* spread = line.rfind("| kv7000 tool", 0) == 0 ? &result.tool
                         : line.rfind("| libmodbus", 0) == 0 ? &result.libmodbus
                                                             : nullptr;
        if (spread != nullptr) {
            spread->median = std::atof(cells[4].c_str());
            spread->p99 = std::atof(cells[5].c_str());
            ++found;
        }
    }
    result.measured = found == 2;
    return result;
}

// The child: the window as kv7000-tool shows it, on the given device or its own virtual sensor.
class WindowChild {
public:
    bool start(const QString& device) {
        PortMap ports;
        if (device.isEmpty()) {
            QString error;
            m_sensor = VirtualSensor::start(&error);
            if (!m_sensor) {
                std::cerr << "no virtual sensor: " << error.toStdString() << std::endl;
                return false;
            }
            ports.setDevice(1, m_sensor->devicePath());
        } else {
            ports.setDevice(1, device);
        }
        m_port = std::make_unique<ToolPort>(ports);
        m_window = std::make_unique<ToolWindow>(*m_port);
        m_window->load();
        m_window->shell().centreOnScreen();
        m_window->shell().show();
        return true;
    }
    ToolWindow& window() { return *m_window; }

private:
    std::unique_ptr<VirtualSensor> m_sensor;
    std::unique_ptr<ToolPort> m_port;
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

int runChild(const std::string& mode, const QString& device) {
    WindowChild child;
    FirstPaint paint;
    if (mode == ShownChild) {
        // Watched before the window exists, so that not even its first paint is missed.
        qApp->installEventFilter(&paint);
    }
    if (!child.start(device)) {
        return 1;
    }
    if (mode == PollChild) {
        child.window().tool().window.txtTimerSet.text = std::to_string(IntervalMs);
        child.window().window().control<QPushButton>("cmdOneM")->click();
    }
    return QApplication::exec();
}

std::string metText(bool met) {
    return met ? "met" : "**missed**";
}

std::string goalRow(const std::string& what, const std::string& figure, const std::string& goal,
                    bool met) {
    return "| " + what + " | " + figure + " | " + goal + " | " + metText(met) + " |\n";
}

// The median of the per-round ratios and their range.
struct Ratio {
    double median = 0.0;
    double low = 0.0;
    double high = 0.0;
};

Ratio ratioOf(const std::vector<PollFigures>& top, const std::vector<PollFigures>& bottom) {
    std::vector<double> ratios;
    for (std::size_t round = 0; round < top.size() && round < bottom.size(); ++round) {
        if (bottom[round].cpuPerPollUs > 0.0) {
            ratios.push_back(top[round].cpuPerPollUs / bottom[round].cpuPerPollUs);
        }
    }
    if (ratios.empty()) {
        return {};
    }
    std::sort(ratios.begin(), ratios.end());
    return {ratios[ratios.size() / 2], ratios.front(), ratios.back()};
}

std::string ratioFigure(const Ratio& ratio) {
    return fixed(ratio.median, 2) + " (rounds " + fixed(ratio.low, 2) + " to " +
           fixed(ratio.high, 2) + ")";
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == PollChild || mode == ShownChild) {
        QApplication app(argc, argv);
        return runChild(mode, argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    }
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int starts = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const QString self = QCoreApplication::applicationFilePath();

    Sensor sensor;
    if (!sensor.start()) {
        return 1;
    }
    std::array<std::vector<PollFigures>, Contenders.size()> runs;
    for (int round = 0; round < Rounds; ++round) {
        for (std::size_t i = 0; i < Contenders.size(); ++i) {
            const std::size_t at = (i + static_cast<std::size_t>(round)) % Contenders.size();
            runs[at].push_back(measurePolling(Contenders[at], sensor, self, seconds));
        }
    }
    std::array<std::optional<double>, Contenders.size()> syscalls;
    for (std::size_t at = 0; at < Contenders.size(); ++at) {
        syscalls[at] = syscallsPerPoll(Contenders[at], sensor, self, seconds);
    }
    const Spread startup = spreadOf(startupCpu(sensor));
    const RoundTrip trip = roundTrip();
    const std::vector<double> startTimes = windowStarts(self, starts);
    const Spread windowStart = spreadOf(startTimes);

    const auto index = [](Contender contender) { return static_cast<std::size_t>(contender); };
    const auto& script = runs[index(Contender::Script)];
    const auto& window = runs[index(Contender::Window)];
    const Ratio toMbpoll = ratioOf(script, runs[index(Contender::Mbpoll)]);
    const Ratio toLibmodbus = ratioOf(script, runs[index(Contender::Libmodbus)]);
    const Ratio toFloor = ratioOf(script, runs[index(Contender::QtFloor)]);
    const Ratio windowToScript = ratioOf(window, script);
    const Ratio windowToFormFloor = ratioOf(window, runs[index(Contender::FormFloor)]);
    const Ratio formFloorToScript = ratioOf(runs[index(Contender::FormFloor)], script);
    const std::optional<double> scriptCalls = syscalls[index(Contender::Script)];
    const double tripRatio =
        trip.libmodbus.median > 0.0 ? trip.tool.median / trip.libmodbus.median : 0.0;
    double scriptShare = 0.0;
    for (const PollFigures& run : script) {
        scriptShare += run.cpuShare / static_cast<double>(script.size());
    }
    double windowPeak = 0.0;
    for (const PollFigures& run : window) {
        windowPeak = std::max(windowPeak, run.resident.peak);
    }

    std::cout
        << "Polling every " << IntervalMs << " ms against one kv7000-sensor, " << Rounds
        << " rounds in rotated order, " << WarmUpMs / 1000 << " s warm-up, " << seconds
        << " s a measurement\n"
        << machineLine() << "\n\n"
        << "| goal | figure | goal | met |\n|---|---|---|---|\n"
        << goalRow("1. headless CPU per poll / mbpoll, median of the round ratios",
                   ratioFigure(toMbpoll), "at most 1.0",
                   toMbpoll.median > 0.0 && toMbpoll.median <= MostCpuRatioToPeers)
        << goalRow("1. headless CPU per poll / minimal libmodbus loop", ratioFigure(toLibmodbus),
                   "at most 1.0",
                   toLibmodbus.median > 0.0 && toLibmodbus.median <= MostCpuRatioToPeers)
        << goalRow("1. headless CPU per poll / minimal Qt loop (the floor)", ratioFigure(toFloor),
                   "at most 1.2", toFloor.median > 0.0 && toFloor.median <= MostCpuRatioToFloor)
        << goalRow("1. headless system calls per poll (strace -c -f)",
                   scriptCalls ? fixed(*scriptCalls, 2) : "-", "at most 6",
                   scriptCalls && *scriptCalls <= MostSyscallsPerPoll)
        << goalRow("2. round trip median / modbus_read_registers (p99 no goal)",
                   fixed(tripRatio, 2) + " (" + fixed(trip.tool.median, 0) + " µs / " +
                       fixed(trip.libmodbus.median, 0) + " µs; p99 " + fixed(trip.tool.p99, 0) +
                       " µs / " + fixed(trip.libmodbus.p99, 0) + " µs)",
                   "at most 1.0",
                   trip.measured && tripRatio > 0.0 && tripRatio <= MostRoundTripRatio)
        << goalRow("3. window CPU per poll / headless, same run", ratioFigure(windowToScript),
                   "at most 2.5",
                   windowToScript.median > 0.0 && windowToScript.median <= MostWindowRatio)
        << "| 3. window CPU per poll / the window's floor (no goal) | "
        << ratioFigure(windowToFormFloor) << " | - | - |\n"
        << "| 3. the window's floor CPU per poll / headless (no goal) | "
        << ratioFigure(formFloorToScript) << " | - | - |\n"
        << goalRow("4. headless start-up CPU to the first request, --port, median of " +
                       std::to_string(StartupRuns),
                   fixed(startup.median, 1) + " ms", "at most 15 ms",
                   startup.median > 0.0 && startup.median <= MostStartupCpuMs)
        << goalRow("headless CPU share of one core, mean of the rounds",
                   fixed(scriptShare, 2) + " %", "under 1 %",
                   scriptShare > 0.0 && scriptShare < MostScriptShare)
        << goalRow("window resident memory while polling, peak", fixed(windowPeak, 1) + " MB",
                   "under 60 MB", windowPeak > 0.0 && windowPeak < MostWindowResidentMb)
        << goalRow("start to window shown, median (p99) of " + std::to_string(startTimes.size()) +
                       " of " + std::to_string(starts),
                   fixed(windowStart.median, 0) + " ms (" + fixed(windowStart.p99, 0) + " ms)",
                   "under 300 ms",
                   windowStart.median > 0.0 && windowStart.median < MostWindowStartMs)
        << "\n| contender | CPU per poll µs, rounds 1 / 2 / 3 | polls a round | CPU share "
           "of one core | system calls per poll | resident MB (peak) |\n"
           "|---|---|---|---|---|---|\n";
    for (std::size_t at = 0; at < Contenders.size(); ++at) {
        std::string perPoll;
        std::string polls;
        double share = 0.0;
        for (const PollFigures& run : runs[at]) {
            perPoll += (perPoll.empty() ? "" : " / ") + fixed(run.cpuPerPollUs, 0);
            polls += (polls.empty() ? "" : " / ") + std::to_string(run.polls);
            share += run.cpuShare / static_cast<double>(runs[at].size());
        }
        const Resident& resident = runs[at].back().resident;
        std::cout << "| " << nameOf(Contenders[at]) << " | " << perPoll << " | " << polls << " | "
                  << fixed(share, 2) << " % | " << (syscalls[at] ? fixed(*syscalls[at], 2) : "-")
                  << " | " << fixed(resident.now, 1) << " (" << fixed(resident.peak, 1) << ") |\n";
    }
    return 0;
}
