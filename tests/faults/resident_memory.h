#pragma once

#include <fstream>
#include <string>

namespace kv7000::testing {

// Resident memory of this process in kB, from the kernel's view of it.
inline long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

} // namespace kv7000::testing
