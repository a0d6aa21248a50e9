/*
 * Turns the argument list into ToolOptions, or into a text and an exit code in their place.
 * parseCommandLine() declares its own options, adds those of four option groups, parses, and then
 * checks the values in a fixed order, returning at the first failure, so that one message is
 * reported at a time. The groups read their own values from the shared parser. runsWithoutWindow()
 * scans the raw arguments by itself and shares nothing with that parser, so an option that runs
 * without a window has to be named in both places.
 */
#include "app/command_line.h"

#include "app/dtu_options.h"
#include "app/network_options.h"
#include "app/provision_options.h"
#include "app/scan_options.h"
#include "input/port_numbering.h"
#include "qt/port_map.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <cstring>

namespace kv7000 {
namespace {

// Splits a --port value into number and device: com3=/dev/ttyUSB0 gives 3 and /dev/ttyUSB0, and
// COM07=x gives 7. COM100=x has too many digits for the pattern and COM3= has no device, so
// neither matches; COM0=x matches but fails the range check. The device text itself is not
// examined here.
std::optional<std::pair<int, QString>> portEntry(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^COM([0-9]{1,2})=(.+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const int number = match.captured(1).toInt();
    if (number < 1 || number > PortCount) {
        return std::nullopt;
    }
    return std::pair{number, match.captured(2)};
}

} // namespace

// The order of the checks decides which answer wins. Help and version come before the checks of
// stray arguments and values, so --help with a bad --port value still shows the help; they come
// after parse(), so an unknown option beside --help is still an error with exit code 2.
ParsedCommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Service tool for KV7000 moisture sensors on a serial line (Modbus RTU)."));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Show this help and exit."));
    const QCommandLineOption versionOption(
        QStringLiteral("version"), QStringLiteral("Show the version and the licence, and exit."));
    const QCommandLineOption portOption(
        QStringLiteral("port"),
        QStringLiteral("Map port COMn (1 to 25) of the port list to DEVICE, a path or a device "
                       "name, or a network port: tcp://HOST:PORT (RTU over TCP), "
                       "rfc2217://HOST:PORT (a serial server with COM port control) or "
                       "modbus-tcp://HOST:PORT (a Modbus TCP gateway), or dtu:IDENTITY (a DTU "
                       "that calls --dtu-listen). Repeatable."),
        QStringLiteral("COMn=DEVICE"));
    const QCommandLineOption listPortsOption(
        QStringLiteral("list-ports"),
        QStringLiteral("Print which device each port stands for; with --dtu-listen, after "
                       "listening for the registration time, also the DTUs that called in."));
    const QCommandLineOption virtualSensorOption(
        QStringLiteral("virtual-sensor"),
        QStringLiteral("Start a virtual sensor in this process and map COM1 to it."));
    const QCommandLineOption scriptOption(
        QStringLiteral("script"),
        QStringLiteral("Run an operator script without a window; '-' reads standard input."),
        QStringLiteral("FILE"));
    const QCommandLineOption logOption(
        QStringLiteral("log"),
        QStringLiteral("Append one CSV row per exchange on the line to FILE, in any mode."),
        QStringLiteral("FILE"));
    const QCommandLineOption sleepingOption(
        QStringLiteral("sleeping"),
        QStringLiteral("With --virtual-sensor: the sensor sleeps and wakes like a real one."));
    const QCommandLineOption csvOption(
        QStringLiteral("csv"),
        QStringLiteral("Append one CSV row per value the sensor sends (moisture, voltage, the raw "
                       "registers) to FILE, in any mode."),
        QStringLiteral("FILE"));
    const QCommandLineOption languageOption(
        QStringLiteral("lang"),
        QStringLiteral("Show the window, its messages and the scripts' output in LANGUAGE: zh "
                       "(Chinese, the default) or en (English)."),
        QStringLiteral("LANGUAGE"));
    const QCommandLineOption verboseOption(
        QStringLiteral("verbose"),
        QStringLiteral("Report the system's reason for every port that fails to open or fails."));
    const QCommandLineOption wakeWaitOption(
        QStringLiteral("wake-wait"),
        QStringLiteral("Requests the sensor does not answer wait until it wakes, and are sent "
                       "again until it confirms them."));
    parser.addOptions({helpOption, versionOption, portOption, listPortsOption, virtualSensorOption,
                       sleepingOption, scriptOption, logOption, csvOption, languageOption,
                       verboseOption, wakeWaitOption});
    // The option groups stay in locals because each one's read() is called further down, with the
    // parser that has parsed its options. They have to be added before parse(), which refuses
    // options it was not given, and before helpText(), which lists those it knows.
    const ProvisionOptions provisionOptions;
    parser.addOptions(provisionOptions.options());
    const ScanOptions scanOptions;
    parser.addOptions(scanOptions.options());
    const NetworkOptions networkOptions;
    parser.addOptions(networkOptions.options());
    const DtuOptions dtuOptions;
    parser.addOptions(dtuOptions.options());

    ParsedCommandLine result;
    // Unlike process(), parse() neither prints nor exits, so the caller gets the text and the exit
    // code and decides what to do with them.
    if (!parser.parse(arguments)) {
        result.output = parser.errorText() + QStringLiteral("\n");
        result.exitCode = 2;
        return result;
    }
    // The exit code keeps its initial 0 here and for the version, which is how a caller tells
    // these texts from an error.
    if (parser.isSet(helpOption)) {
        result.output = parser.helpText();
        return result;
    }
    if (parser.isSet(versionOption)) {
        result.output = QCoreApplication::applicationName() + QStringLiteral(" ") +
                        QCoreApplication::applicationVersion() +
                        QStringLiteral("\nLicence: GPL-3.0-or-later\n");
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.output = QStringLiteral("Unexpected argument: %1\n")
                            .arg(parser.positionalArguments().constFirst());
        result.exitCode = 2;
        return result;
    }

    // Filled step by step and copied into the result only at the very end, so every early return
    // leaves result.options empty.
    ToolOptions options;
    // Each use of --port adds an entry in the order given. A number given twice, as COM2=a and
    // then COM2=b, yields two entries; none is dropped or merged here.
    for (const QString& value : parser.values(portOption)) {
        const auto entry = portEntry(value);
        if (!entry) {
            // The typed value goes in last, since a later arg() would fill in a %1 that the value
            // itself contains.
            result.output =
                QStringLiteral("--port needs COMn=DEVICE with n from 1 to %1, not '%2'\n")
                    .arg(PortCount)
                    .arg(value);
            result.exitCode = 2;
            return result;
        }
        if (const QString error = networkEntryError(entry->second); !error.isEmpty()) {
            result.output = QStringLiteral("--port %1: %2\n").arg(value, error);
            result.exitCode = 2;
            return result;
        }
        options.ports.push_back(*entry);
    }
    options.listPorts = parser.isSet(listPortsOption);
    options.virtualSensor = parser.isSet(virtualSensorOption);
    // The optional is set only when the option was given, which keeps a missing option apart from
    // one given with an empty value.
    if (parser.isSet(scriptOption)) {
        options.script = parser.value(scriptOption);
    }
    if (parser.isSet(logOption)) {
        options.exchangeLog = parser.value(logOption);
    }
    options.sleepingSensor = parser.isSet(sleepingOption);
    // Relies on options.virtualSensor having been set above.
    if (options.sleepingSensor && !options.virtualSensor) {
        result.output = QStringLiteral("--sleeping needs --virtual-sensor\n");
        result.exitCode = 2;
        return result;
    }
    if (parser.isSet(csvOption)) {
        options.valueLog = parser.value(csvOption);
    }
    if (parser.isSet(languageOption)) {
        // Without --lang the language stays empty, which is no error; only a code that
        // languageFromCode() does not know is refused.
        options.language = languageFromCode(parser.value(languageOption));
        if (!options.language) {
            result.output = QStringLiteral("--lang needs zh or en, not '%1'\n")
                                .arg(parser.value(languageOption));
            result.exitCode = 2;
            return result;
        }
    }
    options.verbose = parser.isSet(verboseOption);
    options.wakeWait = parser.isSet(wakeWaitOption);
    const auto scan = scanOptions.read(parser);
    if (!scan.error.isEmpty()) {
        result.output = scan.error + QStringLiteral("\n");
        result.exitCode = 2;
        return result;
    }
    options.scan = scan.search;
    const auto network = networkOptions.read(parser);
    if (!network.error.isEmpty()) {
        result.output = network.error + QStringLiteral("\n");
        result.exitCode = 2;
        return result;
    }
    options.connectTimeout = network.connectTimeout;
    options.roundTrip = network.roundTrip;
    // Can be checked only here, once both the script and the scan have been read.
    if (options.scan && options.script) {
        result.output = QStringLiteral("--scan and --script do not go together: run one, then "
                                       "the other\n");
        result.exitCode = 2;
        return result;
    }
    // This group is handed the options themselves, unlike the others, which return a struct that
    // is copied over. It therefore has to come after the ports, the script and the scan are in
    // place; options.dtu is still empty at this point.
    if (const QString error = provisionOptions.read(parser, options); !error.isEmpty()) {
        result.output = error + QStringLiteral("\n");
        result.exitCode = 2;
        return result;
    }
    // Not const, so that the listener settings can be moved out below.
    auto dtu = dtuOptions.read(parser);
    if (!dtu.error.isEmpty()) {
        result.output = dtu.error + QStringLiteral("\n");
        result.exitCode = 2;
        return result;
    }
    options.dtu = std::move(dtu.listen);
    result.options = options;
    return result;
}

// An argument counts when it equals a name or goes on with '=': --scan and --scan=x do, --scanner
// does not. When strncmp() finds the first length characters equal, the argument has at least that
// many, so the character at length exists, if only as the terminating zero.
bool runsWithoutWindow(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"--script", "--list-ports", "--scan", "--help", "-h",
                                   "--version", "--apply-profile", "--save-profile"}) {
            const std::size_t length = std::strlen(option);
            if (std::strncmp(argv[i], option, length) == 0 &&
                (argv[i][length] == '\0' || argv[i][length] == '=')) {
                return true;
            }
        }
    }
    return false;
}

} // namespace kv7000
