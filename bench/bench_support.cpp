/*
 * Helpers the benchmarks share: nearest-rank percentiles, fixed-decimal text for figures, a wait
 * on a nested event loop with a deadline, and a line describing the machine from /proc/cpuinfo and
 * uname.
 */
#include "bench_support.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/utsname.h>
#include <thread>

namespace kv7000::bench {

Spread spreadOf(std::vector<double> values) {
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    const auto at = [&](double share) {
        // Nearest rank, counted from 1: of 20 values the median is the 10th and p99 the 20th (19.8
        // rounded up), so the largest.
        const auto rank = static_cast<std::size_t>(std::ceil(share * values.size()));
        return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
    };
    return {at(0.5), at(0.99)};
}

std::string fixed(double value, int decimals) {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(decimals);
    out << value;
    return out.str();
}

std::string ratioText(double numerator, double denominator) {
    return denominator > 0.0 ? fixed(numerator / denominator, 2) : "-";
}

bool runUntilCalled(const std::function<void(std::function<void()>)>& start, int timeoutMs) {
    QEventLoop loop;
    bool called = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    // The callback refers to locals of this call, so it must not be called after the return.
    start([&] {
        called = true;
        loop.quit();
    });
    // If `start` called back at once, its quit came before exec and would be lost, leaving the
    // loop to run until the deadline.
    if (!called) {
        loop.exec();
    }
    return called;
}

std::string machineLine() {
    std::string model = "unknown CPU";
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("model name", 0) == 0) {
            model = line.substr(line.find(':') + 2);
            break;
        }
    }
    utsname system{};
    uname(&system);
    return model + ", " + std::to_string(std::thread::hardware_concurrency()) + " cores, " +
           system.sysname + " " + system.release;
}

} // namespace kv7000::bench
