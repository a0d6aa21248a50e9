#pragma once

#include <cerrno>
#include <system_error>

namespace kv7000::sensor {

// Throws the failure of the system call just made, named by `what`.
[[noreturn]] inline void throwErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace kv7000::sensor
