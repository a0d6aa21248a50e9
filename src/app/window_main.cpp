// The tool with its window. On Windows this is kv7000-tool itself; elsewhere kv7000-tool starts it
// for a run with a window, so that a script never loads the window's libraries.

#include "app/tool_main.h"
#include "qt/exchange_log_file.h"
#include "qt/tool_port.h"
#include "qt/tool_window.h"
#include "qt/value_log_file.h"
#ifdef _WIN32
#include "qt/parent_console.h"
#endif

#include <QApplication>
#include <QIcon>

namespace {

using namespace kv7000;

// QApplication keeps the reference to argc, so it has to be the caller's variable, which lives as
// long as the application, and not a copy.
std::unique_ptr<QCoreApplication> makeWindowApplication(int& argc, char** argv) {
    return std::make_unique<QApplication>(argc, argv);
}

// Runs the window on the port toolMain prepared and blocks until the event loop ends. The logs are
// finished only after that, while toolWindow still exists.
int runWindow(ToolPort& port, ExchangeLogFile& log, std::unique_ptr<ValueLogFile> valueLog,
              bool wakeWait) {
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/kv7000-tool-256.png")));
    QGuiApplication::setDesktopFileName(QStringLiteral("kv7000-tool"));
    ToolWindow toolWindow(port);
    // Added before load(), so exchanges are logged from the first one on.
    toolWindow.addExchangeListener([&log](const Exchange& exchange) { log.write(exchange); });
    if (log.isOpen()) {
        toolWindow.watchExchangeLog(log);
    }
    if (wakeWait) {
        toolWindow.setWakeWait(true);
    }
    if (valueLog) {
        toolWindow.logValuesTo(std::move(valueLog));
    }
    toolWindow.load();
    toolWindow.shell().centreOnScreen();
    toolWindow.shell().show();
    const int exitCode = QApplication::exec();
    bool allWritten = true;
    if (log.isOpen()) {
        allWritten = finishOnStandardError(log.rows(), ExchangeLogLabel, log.path());
    }
    // Asked of the window and not of valueLog, which has been moved from; the window may also hold
    // a data log of its own.
    if (ValueLogFile* values = toolWindow.values().csv()) {
        allWritten =
            finishOnStandardError(values->rows(), ValueLogLabel, values->path()) && allWritten;
    }
    return exitCode == 0 && !allWritten ? RowsNotWrittenExit : exitCode;
}

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    attachParentConsole();
#endif
    // Passing functions keeps toolMain free of the widgets library.
    const WindowProgram window{makeWindowApplication, runWindow};
    return toolMain(argc, argv, &window);
}
