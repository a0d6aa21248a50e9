#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace kv7000::bench {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::duration<double, std::micro>;

// The median and the 99th percentile of a set of times.
struct Spread {
    double median = 0.0;
    double p99 = 0.0;
};
Spread spreadOf(std::vector<double> values);

// A ratio with two decimals, or "-" when there is nothing to divide by.
std::string ratioText(double numerator, double denominator);

// A number with the given decimals.
std::string fixed(double value, int decimals);

// Runs the event loop until `start` has called the function it is given, or `timeoutMs` passed;
// whether it was called. Nothing else runs on the loop meanwhile, so a timed wait costs only
// the events it waits for.
bool runUntilCalled(const std::function<void(std::function<void()>)>& start, int timeoutMs);

// The line of the machine the figures come from: CPU model, cores, kernel.
std::string machineLine();

} // namespace kv7000::bench
