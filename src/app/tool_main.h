#pragma once

#include <QCoreApplication>
#include <memory>

namespace kv7000 {

class ExchangeLogFile;
class ToolPort;
class ValueLogFile;

// The exit code of a run that ended with rows of --log or --csv (or the window's data log) that
// could not be written; standard error says how many.
inline constexpr int RowsNotWrittenExit = 3;

// What only the window program has: its application object and the window's run.
struct WindowProgram {
    std::unique_ptr<QCoreApplication> (*makeApplication)(int& argc, char** argv);
    int (*run)(ToolPort& port, ExchangeLogFile& log, std::unique_ptr<ValueLogFile> valueLog,
               bool wakeWait);
};

// The tool: the command line, the logs, the virtual sensor, the port map, and then a script, a
// scan, the port list or, with `window`, the window. Returns the exit code.
int toolMain(int argc, char** argv, const WindowProgram* window);

} // namespace kv7000
