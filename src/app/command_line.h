#pragma once

#include "app/dtu_options.h"
#include "finder/finder_options.h"
#include "qt/language.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace kv7000 {

struct ToolOptions {
    std::vector<std::pair<int, QString>> ports; // --port COMn=DEVICE
    bool listPorts = false;
    bool virtualSensor = false;
    std::optional<QString> script;       // a file, or "-" for standard input
    std::optional<QString> exchangeLog;  // --log FILE: one CSV row per exchange
    bool sleepingSensor = false;         // the virtual sensor sleeps like a real one
    bool verbose = false;                // the port's reasons for failures on standard error
    bool wakeWait = false;               // requests wait for a sleeping sensor to wake
    std::optional<FinderOptions> scan;   // --scan; its ports come from --port or the port map
    std::optional<QString> valueLog;     // --csv FILE: one CSV row per decoded register read
    std::optional<Language> language;    // --lang zh|en, over the one the window remembers
    std::optional<QString> applyProfile; // --apply-profile FILE: set up the sensor on COM1
    std::optional<QString> saveProfile;  // --save-profile FILE: save the sensor's settings
    std::optional<int> newAddress;       // --new-address N, with --apply-profile
    std::optional<QString> record;       // --record FILE: a row per provisioning attempt
    std::optional<int> baud;             // --baud N, with --apply-profile or --save-profile
    // --connect-timeout and --round-trip of network ports, over what the window remembers.
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> roundTrip;
    std::optional<DtuListen> dtu; // --dtu-listen and its rules
};

// What the command line asks for: the options, or a message and an exit code (0 after --help
// or --version, 2 for a wrong command line).
struct ParsedCommandLine {
    std::optional<ToolOptions> options;
    QString output;
    int exitCode = 0;
};

ParsedCommandLine parseCommandLine(const QStringList& arguments);

// Whether the arguments ask for a run without a window, decided before any application exists.
bool runsWithoutWindow(int argc, char** argv);

} // namespace kv7000
