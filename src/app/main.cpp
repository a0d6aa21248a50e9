// kv7000-tool: runs scripts, scans and the port list itself, with Qt Core and Qt SerialPort only,
// and hands a run with a window to the window program, which it replaces.

#include "app/command_line.h"
#include "app/tool_main.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <unistd.h>

namespace {

// Beside this program in the build tree; in libexec once installed.
std::filesystem::path windowProgram() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = error ? std::filesystem::path(".") : self.parent_path();
    std::filesystem::path beside = folder / "kv7000-window";
    if (std::filesystem::exists(beside, error)) {
        return beside;
    }
    return folder / KV7000_WINDOW_FROM_BINDIR;
}

} // namespace

int main(int argc, char** argv) {
    if (kv7000::runsWithoutWindow(argc, argv)) {
        return kv7000::toolMain(argc, argv, nullptr);
    }
    const std::string program = windowProgram().string();
    execv(program.c_str(), argv);
    std::cerr << "Cannot start the window program " << program << ": " << std::strerror(errno)
              << std::endl;
    return 1;
}
