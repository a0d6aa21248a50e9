#pragma once

#include <QCoreApplication>
#include <memory>

namespace kv7000 {

class ExchangeLogFile;
class SystemSerialPort;
class ValueLogFile;

// What only the window program has: its application object and the window's run.
struct WindowProgram {
    std::unique_ptr<QCoreApplication> (*makeApplication)(int& argc, char** argv);
    int (*run)(SystemSerialPort& port, ExchangeLogFile& log, std::unique_ptr<ValueLogFile> valueLog,
               bool wakeWait);
};

// The tool: the command line, the logs, the virtual sensor, the port map, and then a script, a
// scan, the port list or, with `window`, the window. Returns the exit code.
int toolMain(int argc, char** argv, const WindowProgram* window);

} // namespace kv7000
