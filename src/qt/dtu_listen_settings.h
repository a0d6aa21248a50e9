#pragma once

#include "qt/dtu_listener.h"

#include <QHostAddress>
#include <QString>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace kv7000 {

// Where the DTU listener listens, by which rules and within which limits.
struct DtuListen {
    QHostAddress address;
    std::uint16_t port = 0;
    DtuRules rules;
    DtuLimits limits;
    QString allowListFile; // where rules.allowed came from; empty when everyone is allowed
};

// The listener's settings as the operator gives them, on the command line or in the window: each
// as typed, an empty text for one not given (its default).
struct DtuListenTexts {
    QString listen; // ADDRESS:PORT
    QString registration;
    QString prefix;
    bool repeatedRegistration = false;
    QString allowList; // a file
    QString heartbeat;
    QString maxConnections;
    QString registrationTime; // seconds
    QString idleTime;         // seconds
};

// The settings a value can be refused for, and the whole numbers' ranges.
enum class DtuSetting {
    Listen,
    Registration,
    Heartbeat,
    AllowList,
    MaxConnections,
    RegistrationTime,
    IdleTime,
};
struct WholeNumberRange {
    int low;
    int high;
};
inline constexpr WholeNumberRange MaxConnectionsRange{1, 10000};
inline constexpr WholeNumberRange RegistrationTimeRange{1, 3600};
inline constexpr WholeNumberRange IdleTimeRange{1, 86400};
WholeNumberRange rangeOf(DtuSetting setting);

// Why an allow-list file cannot be used.
struct AllowListProblem {
    enum class Kind { Unreadable, TooLarge, NotAnIdentity };
    Kind kind = Kind::Unreadable;
    QString reason;       // the system's, when unreadable
    std::size_t line = 0; // the first line that is no identity
};

// A value that is refused: which setting, as given, and for an allow-list why.
struct DtuSettingProblem {
    DtuSetting setting = DtuSetting::Listen;
    QString value;
    AllowListProblem allowList;
};

// ADDRESS:PORT with an IP address (IPv6 in brackets) and a port from 1 to 65535; nothing
// otherwise. A host name is refused: what the listener faces must be explicit.
std::optional<std::pair<QHostAddress, std::uint16_t>> parseListenAddress(const QString& text);

// The identities of an allow-list file; nothing, with the problem, when it cannot be read or holds
// a line that is no identity.
std::optional<std::set<std::string>> readAllowList(const QString& path, AllowListProblem* problem);

// The settings read and checked (the allow-list file read too); nothing, with the first value
// refused, when one cannot be used.
std::optional<DtuListen> readDtuListen(const DtuListenTexts& texts, DtuSettingProblem* problem);

// Gives the listener the rules and limits and starts it; false with the reason when it cannot
// listen there.
bool startDtuListener(DtuListener& listener, const DtuListen& listen, QString* error);

// The texts that give the settings of a listener as it listens now.
DtuListenTexts textsOf(const DtuListener& listener);

} // namespace kv7000
