/*
 * Turns a command line into one run. toolMain makes the application object, parses the options,
 * opens the logs, fills the port map and then enters the first mode that was asked for, in the
 * order port list, scan, script, provisioning, window. Each mode's exit code becomes the
 * program's, except that a code held by SignalExit replaces that of a script or a provisioning
 * run. The port map, the virtual sensor and the DTU listener are locals declared ahead of the
 * ToolPort that uses them, so they are destroyed after it.
 */
#include "app/tool_main.h"

#include "app/command_line.h"
#include "app/provision_command.h"
#include "app/scan_command.h"
#include "form/tool.h"
#include "handlers/wiring.h"
#include "qt/dtu_listener.h"
#include "qt/dtu_port_entries.h"
#include "qt/exchange_log_file.h"
#include "qt/language.h"
#include "qt/log_target.h"
#include "qt/monitor_timer.h"
#include "qt/network_serial_port.h"
#include "qt/port_map.h"
#include "qt/provision_record_file.h"
#include "qt/provision_runner.h"
#include "qt/qt_script_host.h"
#include "qt/qt_wording.h"
#include "qt/signal_exit.h"
#include "qt/timer2_driver.h"
#include "qt/tool_port.h"
#include "qt/tool_settings.h"
#include "qt/value_log_file.h"
#include "qt/value_recorder.h"
#include "qt/virtual_sensor.h"
#include "qt/wake_timer.h"
#include "script/operator_script.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

namespace {

using namespace kv7000;

// The hint about an empty map goes to standard error, so standard output carries entries only, and
// the exit code is 0 even when there are none. DTUs that have since disconnected are listed too,
// with their last address.
int listPorts(const PortMap& map, const DtuListener* dtus) {
    if (map.entries().empty()) {
        std::cerr << "No serial devices found; map one with --port COMn=DEVICE." << std::endl;
    }
    for (const auto& [number, device] : map.entries()) {
        std::cout << "COM" << number << '=' << device.toStdString() << '\n';
    }
    if (dtus != nullptr) {
        for (const DtuStatus& dtu : dtus->dtus()) {
            std::cout << "dtu:" << dtu.identity << (dtu.connected ? " connected from " : " was at ")
                      << dtu.remote.toStdString() << ", " << dtu.heartbeats << " heartbeats\n";
        }
    }
    return 0;
}

// Listens as the command line asks; nothing when it does not, false when it cannot.
bool listenForDtus(const ToolOptions& options, std::unique_ptr<DtuListener>& listener) {
    // The listener stays null in this case; toolMain tests the pointer to tell whether DTUs are in
    // use.
    if (!options.dtu) {
        return true;
    }
    listener = std::make_unique<DtuListener>();
    QString error;
    if (!startDtuListener(*listener, *options.dtu, &error)) {
        std::cerr << "--dtu-listen: " << error.toStdString() << std::endl;
        return false;
    }
    return true;
}

// Builds a tool without a window, runs the script on it and finishes the logs. The result is 2
// when the script file cannot be opened, otherwise the script's own code, or RowsNotWrittenExit
// when the script gave 0 but rows were lost.
int runScript(const QString& path, ToolPort& port, ExchangeLogFile& log,
              std::unique_ptr<ValueLogFile> valueLog, bool wakeWait, ProvisionRecordFile* record) {
    // Declared outside the branch because `script` may point to it until the run ends.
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
    ValueRecorder recorder;
    // The value log changes owner here, which is why the end of the run asks recorder.csv() for
    // it.
    recorder.setCsv(std::move(valueLog));
    Tool tool(port, messages);
    connectHandlers(tool);
    recorder.listenTo(tool);
    MonitorTimer monitorTimer(tool.monitor);
    port.setLineObserver(&monitorTimer);
    tool.addExchangeListener([&log](const Exchange& exchange) { log.write(exchange); });
    WakeQueue wake(tool, [] { return LineClock::now(); });
    wake.setEnabled(wakeWait);
    WakeTimer wakeTimer(wake);
    tool.addExchangeListener([&wakeTimer](const Exchange&) { wakeTimer.rearm(); });
    Timer2Driver timer(tool);
    // The wake timer is rearmed from two places, after an exchange and through this hook; the
    // other timer is synchronised through the hook only.
    tool.gate.setAfterHandlers([&timer, &wakeTimer] {
        timer.sync();
        wakeTimer.rearm();
    });
    ProvisionRunner provisioning(tool, &wake, qtWording());
    // Stays empty without a record file, and the script then gets a null sink.
    std::optional<RecordFileSink> recordSink;
    if (record != nullptr) {
        recordSink.emplace(*record, port, tool);
    }
    // Comes after the handlers, listeners and the gate's hook are connected, so whatever loading
    // sets off finds them in place.
    load(tool);
    QtScriptHost host(port);
    const int exitCode = runOperatorScript(
        *script, tool, host, std::cout, std::cerr, &wake, qtWording(),
        {&provisioning.run(),
         [&provisioning](ProvisionPlan plan) { return provisioning.start(std::move(plan)); },
         recordSink ? &*recordSink : nullptr});
    // The port belongs to the caller and outlives monitorTimer, so it would keep a dangling
    // pointer without this.
    port.setLineObserver(nullptr);
    bool allWritten = true;
    if (log.isOpen()) {
        allWritten = finishOnStandardError(log.rows(), ExchangeLogLabel, log.path());
    }
    if (ValueLogFile* values = recorder.csv()) {
        // The call stands to the left of &&, so the value log is finished even when the exchange
        // log has already lost rows.
        allWritten =
            finishOnStandardError(values->rows(), ValueLogLabel, values->path()) && allWritten;
    }
    // Lost rows replace only a code of 0: a script that ends with 1 still returns 1.
    return exitCode == 0 && !allWritten ? RowsNotWrittenExit : exitCode;
}

// The network ports' times: on the command line, or as the window last kept them.
NetworkTimes networkTimes(const ToolSettings& settings, const ToolOptions& options) {
    // Each time is settled by itself: the option first, then the stored setting if
    // validNetworkTime accepts it, then the default that NetworkTimes starts with.
    NetworkTimes times;
    times.connectTimeout = options.connectTimeout.value_or(
        validNetworkTime(settings.connectTimeout()).value_or(times.connectTimeout));
    times.roundTripAllowance = options.roundTrip.value_or(
        validNetworkTime(settings.roundTripAllowance()).value_or(times.roundTripAllowance));
    return times;
}

// Whether a window can be shown at all. Without a display Qt aborts the program when the window
// application starts, so the missing display is reported here instead.
bool hasDisplay() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // One of these being set is enough; whether the display answers is not tried.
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
    // Converted by hand because QCoreApplication::arguments() needs an application object, and the
    // choice of that object depends on the parse.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    // A command line that yields no options also gets the plain application; toolMain parses it
    // again and prints the outcome.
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
        // Has to precede the application object, since Qt chooses its event dispatcher while
        // constructing it. A value already in the environment is kept.
        qputenv("QT_NO_GLIB", "1");
    }
    const auto app = makeApplication(argc, argv, window);
    if (!app) {
        std::cerr << "No display to open the window on. Run it on a desktop, or run an operator "
                     "script with --script."
                  << std::endl;
        return 1;
    }
    // QSettings objects made without names of their own find their storage through the
    // organization and application names, so these are set before any settings are read.
    QCoreApplication::setOrganizationName(QStringLiteral("kv7000"));
    QCoreApplication::setApplicationName(QStringLiteral("kv7000-tool"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KV7000_VERSION));

    const auto parsed = parseCommandLine(QCoreApplication::arguments());
    // No options does not have to mean a mistake: with exit code 0 the text goes to standard
    // output, otherwise to standard error.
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
    if (options.exchangeLog && options.valueLog &&
        sameFile(*options.exchangeLog, *options.valueLog)) {
        // Checked before either file is opened, because rows of two different logs would end up
        // mixed in one file.
        std::cerr << "--csv and --log name the same file: " << options.valueLog->toStdString()
                  << std::endl;
        return 2;
    }
    ExchangeLogFile log;
    if (options.exchangeLog) {
        QString reason;
        if (!log.open(*options.exchangeLog, &reason)) {
            std::cerr << "--log: cannot write " << options.exchangeLog->toStdString() << ": "
                      << reason.toStdString() << std::endl;
            return 2;
        }
        log.rows().setReporter(standardErrorReporter(ExchangeLogLabel, *options.exchangeLog));
    }
    // Held by pointer because ownership moves on to the mode that runs; the exchange log stays
    // here and is lent by reference.
    std::unique_ptr<ValueLogFile> valueLog;
    if (options.valueLog) {
        valueLog = std::make_unique<ValueLogFile>();
        QString reason;
        if (!valueLog->open(*options.valueLog, &reason)) {
            std::cerr << "--csv: cannot write " << options.valueLog->toStdString() << ": "
                      << reason.toStdString() << std::endl;
            return 2;
        }
        valueLog->rows().setReporter(standardErrorReporter(ValueLogLabel, *options.valueLog));
    }

    std::optional<ProvisionRecordFile> record;
    if (options.record) {
        record.emplace();
        QString reason;
        if (!record->open(*options.record, &reason)) {
            std::cerr << "--record: cannot write " << options.record->toStdString() << ": "
                      << reason.toStdString() << std::endl;
            return 2;
        }
    }

    // The map is filled in a fixed order: the system's devices, the stored network ports, the
    // virtual sensor as COM1, then the command line's ports. An entry for COM1 on the command line
    // is therefore set after the sensor's.
    PortMap portMap = PortMap::fromSystem();
    const ToolSettings settings;
    for (const auto& [number, entry] : settings.networkPorts()) {
        portMap.setDevice(number, entry);
    }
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
    // Owned here while the port gets a raw pointer, so it must stay declared before the port.
    std::unique_ptr<DtuListener> dtuListener;
    if (!listenForDtus(options, dtuListener)) {
        return 1;
    }
    if (options.listPorts) {
        if (dtuListener) {
            // The DTUs that call within the registration time are listed with the ports.
            QObject::connect(
                dtuListener.get(), &DtuListener::dtuRegistered,
                [&portMap](const QString& identity) { mapDtuEntry(portMap, identity); });
            // The listing waits the whole registration time even if a DTU calls early. The event
            // loop has to run meanwhile, or the listener could not take calls.
            QTimer::singleShot(options.dtu->limits.registrationTime, QCoreApplication::quit);
            QCoreApplication::exec();
        }
        return listPorts(portMap, dtuListener.get());
    }

    // A signal leaves the event loop, so that the port below is closed and its lock removed.
    const SignalExit signalExit;
    ToolPort port(portMap);
    port.setNetworkTimes(networkTimes(settings, options));
    if (dtuListener) {
        port.setDtuListener(dtuListener.get());
    }
    if (options.scan) {
        // The scan gets the command line's ports separately, besides the full map that the port
        // already holds.
        return runScan(*options.scan, port, options.ports, log, std::move(valueLog), std::cout,
                       std::cerr);
    }
    ProvisionRecordFile* recordFile = record ? &*record : nullptr;
    if (options.script) {
        const int exitCode = runScript(*options.script, port, log, std::move(valueLog),
                                       options.wakeWait, recordFile);
        // A code left by a signal takes precedence over the script's, so an interrupted run can be
        // told from a finished one.
        return SignalExit::exitCode().value_or(exitCode);
    }
    if (options.applyProfile || options.saveProfile) {
        const int exitCode = runProvisionCommand(options, port, log, std::move(valueLog),
                                                 recordFile, std::cout, std::cerr);
        return SignalExit::exitCode().value_or(exitCode);
    }
    // Reached when no other mode was chosen, so a program built without a window has nothing left
    // to run.
    if (window == nullptr) {
        std::cerr << "This program runs scripts, scans and the port list only." << std::endl;
        return 1;
    }
    return window->run(port, log, std::move(valueLog), options.wakeWait);
}

} // namespace kv7000
