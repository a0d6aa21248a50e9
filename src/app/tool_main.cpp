#include "app/tool_main.h"

#include "app/command_line.h"
#include "app/scan_command.h"
#include "form/tool.h"
#include "handlers/wiring.h"
#include "qt/exchange_log_file.h"
#include "qt/language.h"
#include "qt/monitor_timer.h"
#include "qt/port_map.h"
#include "qt/qt_script_host.h"
#include "qt/qt_wording.h"
#include "qt/signal_exit.h"
#include "qt/system_serial_port.h"
#include "qt/timer2_driver.h"
#include "qt/tool_settings.h"
#include "qt/value_log_file.h"
#include "qt/value_recorder.h"
#include "qt/virtual_sensor.h"
#include "qt/wake_timer.h"
#include "script/operator_script.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <fstream>
#include <iostream>
#include <memory>

namespace {

using namespace kv7000;

int listPorts(const PortMap& map) {
    if (map.entries().empty()) {
        std::cerr << "No serial devices found; map one with --port COMn=DEVICE." << std::endl;
    }
    for (const auto& [number, device] : map.entries()) {
        std::cout << "COM" << number << '=' << device.toStdString() << '\n';
    }
    return 0;
}

int runScript(const QString& path, SystemSerialPort& port, ExchangeLogFile& log,
              std::unique_ptr<ValueLogFile> valueLog, bool wakeWait) {
    std::ifstream file;
    std::istream* script = &std::cin;
    if (path != QStringLiteral("-")) {
        file.open(path.toStdString());
        if (!file) {
            std::cerr << "script: cannot open " << path.toStdString() << std::endl;
            return 2;
        }
        script = &file;
    }
    PrintingOutlet messages(std::cout, qtWording());
    ValueRecorder values;
    values.setCsv(std::move(valueLog));
    Tool tool(port, messages);
    connectHandlers(tool);
    values.listenTo(tool);
    MonitorTimer monitorTimer(tool.monitor);
    port.setLineObserver(&monitorTimer);
    tool.addExchangeListener([&log](const Exchange& exchange) { log.write(exchange); });
    WakeQueue wake(tool, [] { return LineClock::now(); });
    wake.setEnabled(wakeWait);
    WakeTimer wakeTimer(wake);
    tool.addExchangeListener([&wakeTimer](const Exchange&) { wakeTimer.rearm(); });
    Timer2Driver timer(tool);
    tool.gate.setAfterHandlers([&timer, &wakeTimer] {
        timer.sync();
        wakeTimer.rearm();
    });
    load(tool);
    QtScriptHost host(port);
    const int exitCode =
        runOperatorScript(*script, tool, host, std::cout, std::cerr, &wake, qtWording());
    port.setLineObserver(nullptr);
    return exitCode;
}

// Whether a window can be shown at all. Without a display Qt aborts the program when the window
// application starts, so the missing display is reported here instead.
bool hasDisplay() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

// A window needs a display (nothing when there is none); a run without one needs none, so that
// scripts run on a server and a wrong command line is reported wherever it is typed.
std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv,
                                                  const WindowProgram* window) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    if (window == nullptr || runsWithoutWindow(argc, argv) ||
        !parseCommandLine(arguments).options) {
        return std::make_unique<QCoreApplication>(argc, argv);
    }
    if (!hasDisplay()) {
        return nullptr;
    }
    return window->makeApplication(argc, argv);
}

} // namespace

namespace kv7000 {

int toolMain(int argc, char** argv, const WindowProgram* window) {
    // Without a window, Qt's own event loop on poll() costs fewer system calls per poll than
    // glib's; the window keeps glib for input methods and the platform theme.
    if (runsWithoutWindow(argc, argv) && !qEnvironmentVariableIsSet("QT_NO_GLIB")) {
        qputenv("QT_NO_GLIB", "1");
    }
    const auto app = makeApplication(argc, argv, window);
    if (!app) {
        std::cerr << "No display to open the window on. Run it on a desktop, or run an operator "
                     "script with --script."
                  << std::endl;
        return 1;
    }
    QCoreApplication::setOrganizationName(QStringLiteral("kv7000"));
    QCoreApplication::setApplicationName(QStringLiteral("kv7000-tool"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KV7000_VERSION));

    const auto parsed = parseCommandLine(QCoreApplication::arguments());
    if (!parsed.options) {
        (parsed.exitCode == 0 ? std::cout : std::cerr) << parsed.output.toStdString();
        return parsed.exitCode;
    }
    const ToolOptions& options = *parsed.options;
    if (options.verbose) {
        QLoggingCategory::setFilterRules(QStringLiteral("kv7000.serial.info=true"));
    }
    // Chinese unless asked otherwise: on the command line, or for the window as it was last
    // chosen there. A script's output never depends on what a window remembers.
    const Language language = options.language.value_or(
        options.script ? Language::Chinese : ToolSettings().language().value_or(Language::Chinese));
    if (!useLanguage(language)) {
        std::cerr << "The English texts cannot be loaded; the tool stays in Chinese." << std::endl;
    }
    // Logs that cannot be written are refused before any port is opened.
    ExchangeLogFile log;
    if (options.exchangeLog) {
        QString error;
        if (!log.open(*options.exchangeLog, &error)) {
            std::cerr << "--log: " << error.toStdString() << std::endl;
            return 2;
        }
    }
    std::unique_ptr<ValueLogFile> valueLog;
    if (options.valueLog) {
        valueLog = std::make_unique<ValueLogFile>();
        QString reason;
        if (!valueLog->open(*options.valueLog, &reason)) {
            std::cerr << "--csv: cannot write " << options.valueLog->toStdString() << ": "
                      << reason.toStdString() << std::endl;
            return 2;
        }
    }

    PortMap portMap = PortMap::fromSystem();
    std::unique_ptr<VirtualSensor> sensor;
    if (options.virtualSensor) {
        QString error;
        VirtualSensorOptions sensorOptions;
        sensorOptions.sleeping = options.sleepingSensor;
        sensor = VirtualSensor::start(&error, sensorOptions);
        if (!sensor) {
            std::cerr << "Cannot start the virtual sensor: " << error.toStdString() << std::endl;
            return 1;
        }
        portMap.setDevice(1, sensor->devicePath());
    }
    for (const auto& [number, device] : options.ports) {
        portMap.setDevice(number, device);
    }
    if (options.listPorts) {
        return listPorts(portMap);
    }
    if (options.scan) {
        return runScan(*options.scan, portMap, options.ports, std::cout, std::cerr);
    }

    // A signal leaves the event loop, so that the port below is closed and its lock removed.
    const SignalExit signalExit;
    const auto port = makeSystemSerialPort(portMap);
    if (options.script) {
        const int exitCode =
            runScript(*options.script, *port, log, std::move(valueLog), options.wakeWait);
        return SignalExit::exitCode().value_or(exitCode);
    }
    if (window == nullptr) {
        std::cerr << "This program runs scripts, scans and the port list only." << std::endl;
        return 1;
    }
    return window->run(*port, log, std::move(valueLog), options.wakeWait);
}

} // namespace kv7000
