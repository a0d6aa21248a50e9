/*
 * Turns the program's arguments into one CommandLine: the sensor's start values and faults, the
 * way its line is carried, and an action that says whether to run, show a text or report an error.
 * The arguments are walked from left to right; a name is tried as a flag first, then as an option
 * with a value, which is checked against its limits before it is stored. An error, --help or
 * --version moves the action away from Run, and that ends the walk. The options for dialing out
 * are gathered aside and joined after the last argument, so their order does not matter.
 */
#include "sensor/command_line.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>

namespace kv7000::sensor {

namespace {

// A register given as a decimal number in its display unit, stored scaled by 10^decimals.
struct ScaledRegister {
    std::string_view option;
    Register reg;
    int decimals;
    std::int64_t min; // scaled
    std::int64_t max; // scaled
};

// The limits are in register units: --voltage goes up to 65.535 and --range up to 6.5535, while
// the two signed ones run from -327.68 to 327.67. A new entry is enough to add an option, as both
// isValueOption and readValue search this table.
constexpr ScaledRegister ScaledRegisters[] = {
    {"--moisture", Register::Moisture, 2, INT16_MIN, INT16_MAX},
    {"--voltage", Register::SupplyVoltage, 3, 0, UINT16_MAX},
    {"--range", Register::RangeCoefficient, 4, 0, UINT16_MAX},
    {"--offset", Register::MoistureOffset, 2, INT16_MIN, INT16_MAX},
};

// The rates the pty transport can tell apart.
constexpr int LineBauds[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// A register given as the plain number it holds, from 0 to 65535, without scaling or sign.
struct WholeRegister {
    std::string_view option;
    Register reg;
};

constexpr WholeRegister WholeRegisters[] = {
    {"--sleep", Register::SleepTime},
    {"--wake", Register::WakeTime},
    {"--mode", Register::Mode},
    {"--da-min", Register::DaOutputMinimum},
};

// Reads a whole number with both limits included. Comparing the end pointer refuses trailing text
// such as "12x"; from_chars itself reports an error for an empty text, a leading blank or plus
// sign, and a number too large for 64 bits.
std::optional<std::int64_t> parseWhole(std::string_view text, std::int64_t min, std::int64_t max) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

// Exact decimal reading ("12.34" with 2 decimals is 1234), rounding half away from zero on the
// first digit beyond `decimals`; no floating point, so 12.34 never becomes 1233.
std::optional<std::int64_t> parseScaled(std::string_view text, int decimals) {
    // The sign comes off first so that rounding works on the magnitude: "-0.005" with 2 decimals
    // becomes 1, then -1.
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    // Without a point, substr takes the whole text and the fraction stays empty. A second point
    // ends up in the fraction, where the digit test refuses it.
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto isDigits = [](std::string_view part) {
        return part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // "5." and ".5" are numbers; "", "-" and "." are not, as both parts are empty. Nine whole
    // digits with the four decimals used at most stay near 10^13, so the sums below cannot
    // overflow 64 bits.
    if ((whole.empty() && fraction.empty()) || !isDigits(whole) || !isDigits(fraction) ||
        whole.size() > 9) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char digit : whole) {
        value = value * 10 + (digit - '0');
    }
    // Decimals that were not written count as zeros: "5" with 2 decimals gives 500.
    for (int i = 0; i < decimals; ++i) {
        const auto at = static_cast<std::size_t>(i);
        value = value * 10 + (at < fraction.size() ? fraction[at] - '0' : 0);
    }
    // Only one digit decides: "12.345" gives 1235, while "12.3449" stays 1234.
    if (fraction.size() > static_cast<std::size_t>(decimals) &&
        fraction[static_cast<std::size_t>(decimals)] >= '5') {
        ++value;
    }
    return negative ? -value : value;
}

std::uint16_t toRegister(std::int64_t value) {
    return static_cast<std::uint16_t>(value & 0xFFFF); // negative values in two's complement
}

// Reads one set of arguments once. Options and values are views into those arguments, so the
// arguments must outlive the reader; text meant for the result is made into a std::string first.
class Reader {
public:
    explicit Reader(std::span<const std::string_view> args)
        : m_args(args) {}

    // The combination check is skipped once the action has changed: "--heartbeat 1:x --help" shows
    // the help and does not complain about the absent --dial.
    CommandLine read() {
        while (m_at < m_args.size() && m_result.action == CommandLine::Action::Run) {
            readOne();
        }
        if (m_result.action == CommandLine::Action::Run) {
            finishDial();
        }
        return m_result;
    }

private:
    void readOne() {
        std::string_view arg = m_args[m_at++];
        std::optional<std::string_view> inlineValue;
        // Only the first equals sign splits, so "--register=4=20" is the option --register with
        // the value "4=20". An argument that does not begin with two dashes is left whole and ends
        // as an unknown option.
        if (const std::size_t equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
            inlineValue = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
        }
        m_option = arg;
        m_inlineValue = inlineValue;

        // The flag has taken effect by the time its value is noticed, but fail replaces the
        // action, so "--help=x" ends as an error and not as help.
        if (readFlag()) {
            if (m_inlineValue) {
                fail(std::string(m_option) + " takes no value");
            }
            return;
        }
        // Tested before a value is taken, so that an unknown name in last place is reported as
        // unknown and not as lacking a value.
        if (!isValueOption()) {
            fail("unknown option " + std::string(arg));
            return;
        }
        const std::optional<std::string_view> value = takeValue();
        if (!value) {
            fail(std::string(m_option) + " needs a value");
            return;
        }
        readValue(*value);
    }

    // Runs the action of the matching flag and returns true; without a match nothing is changed.
    // The actions write straight into m_result, so giving a flag twice does no more than giving it
    // once.
    bool readFlag() {
        using Action = CommandLine::Action;
        const std::pair<std::string_view, std::function<void()>> flags[] = {
            {"--help", [&] { m_result.action = Action::Help; }},
            {"--version", [&] { m_result.action = Action::Version; }},
            {"--paced", [&] { m_result.paced = true; }},
            {"--verbose", [&] { m_result.verbose = true; }},
            {"--steady", [&] { m_result.slave.drift = false; }},
            {"--sleeping", [&] { m_result.slave.sleeping = true; }},
            {"--bad-crc", [&] { m_result.slave.faults.badCrc = true; }},
            {"--no-reply", [&] { m_result.slave.faults.noReply = true; }},
        };
        for (const auto& [name, apply] : flags) {
            if (m_option == name) {
                apply();
                return true;
            }
        }
        return false;
    }

    // Has to agree with readValue. A name known only here would take its value and then be ignored
    // without a message, since the chain there has no final else; a name known only there would be
    // reported as unknown.
    bool isValueOption() const {
        for (const auto& scaled : ScaledRegisters) {
            if (m_option == scaled.option) {
                return true;
            }
        }
        for (const auto& whole : WholeRegisters) {
            if (m_option == whole.option) {
                return true;
            }
        }
        for (const std::string_view name :
             {"--address", "--baud", "--register", "--time-scale", "--slow-reply", "--byte-gap",
              "--exception", "--flood", "--link", "--tcp-listen", "--echo-not-kept", "--dial",
              "--registration", "--heartbeat"}) {
            if (m_option == name) {
                return true;
            }
        }
        return false;
    }

    // The next argument is taken whatever it looks like. That lets "--offset -2.5" work, and it
    // also means that "--link --paced" makes "--paced" the path.
    std::optional<std::string_view> takeValue() {
        // An inline value counts even when it is empty: "--link=" is refused for its empty path
        // and does not reach for the next argument.
        if (m_inlineValue) {
            return m_inlineValue;
        }
        if (m_at < m_args.size()) {
            return m_args[m_at++];
        }
        return std::nullopt;
    }

    // Checks the value for m_option and stores it, or refuses it and leaves the setting as it was.
    // When an option is repeated the last value stands, except for --echo-not-kept, which adds up.
    // Options that share a register, such as --sleep and --register 4=V, also overwrite each other
    // in the order given.
    void readValue(std::string_view value) {
        for (const auto& scaled : ScaledRegisters) {
            if (m_option == scaled.option) {
                const auto number = parseScaled(value, scaled.decimals);
                // The limits apply after rounding: "--moisture 327.675" becomes 32768 and is
                // refused, one above the largest signed value.
                if (!number || *number < scaled.min || *number > scaled.max) {
                    refuse(value, "a number that fits its register");
                    return;
                }
                setRegister(scaled.reg, toRegister(*number));
                return;
            }
        }
        for (const auto& whole : WholeRegisters) {
            if (m_option == whole.option) {
                if (const auto number = parseWhole(value, 0, UINT16_MAX)) {
                    setRegister(whole.reg, toRegister(*number));
                } else {
                    refuse(value, "a whole number from 0 to 65535");
                }
                return;
            }
        }
        if (m_option == "--address") {
            // The limit comes from a constant, but the message and the usage text spell it out as
            // 250, so all three have to change together.
            if (const auto number = parseWhole(value, 1, HighestAddress)) {
                m_result.slave.address = static_cast<std::uint8_t>(*number);
            } else {
                refuse(value, "a whole number from 1 to 250");
            }
        } else if (m_option == "--baud") {
            // The last entry of LineBauds serves as the upper limit, so the table must stay in
            // ascending order. The search then decides: 14400 is within the limits but still
            // refused.
            const auto number = parseWhole(value, 1, LineBauds[std::size(LineBauds) - 1]);
            if (number && std::find(std::begin(LineBauds), std::end(LineBauds), *number) !=
                              std::end(LineBauds)) {
                m_result.slave.ownBaud = static_cast<int>(*number);
            } else {
                refuse(value, "a baud rate from 300 to 115200");
            }
        } else if (m_option == "--register") {
            readRegisterAssignment(value);
        } else if (m_option == "--time-scale") {
            if (const auto number = parseWhole(value, 1, 3'600'000)) {
                m_result.slave.sensorSecond = std::chrono::milliseconds(*number);
            } else {
                refuse(value, "milliseconds from 1 to 3600000");
            }
        } else if (m_option == "--slow-reply" || m_option == "--byte-gap") {
            if (const auto number = parseWhole(value, 0, 60'000)) {
                // The reference selects which of the two delays is set. Both fields must have the
                // same type, or the conditional would give a temporary and not the field itself.
                auto& target = m_option == "--slow-reply" ? m_result.slave.faults.replyDelay
                                                          : m_result.slave.faults.byteGap;
                target = std::chrono::milliseconds(*number);
            } else {
                refuse(value, "milliseconds from 0 to 60000");
            }
        } else if (m_option == "--exception") {
            if (const auto number = parseWhole(value, 1, UINT8_MAX)) {
                m_result.slave.faults.exceptionCode = static_cast<std::uint8_t>(*number);
            } else {
                refuse(value, "an exception code from 1 to 255");
            }
        } else if (m_option == "--flood") {
            if (const auto number = parseWhole(value, 1, 1'000'000)) {
                m_result.slave.faults.floodBytes = static_cast<std::size_t>(*number);
            } else {
                refuse(value, "a byte count from 1 to 1000000");
            }
        } else if (m_option == "--tcp-listen") {
            if (const auto number = parseWhole(value, 0, UINT16_MAX)) {
                m_result.tcpListen = static_cast<std::uint16_t>(*number);
            } else {
                refuse(value, "a TCP port from 0 (any free one) to 65535");
            }
        } else if (m_option == "--echo-not-kept") {
            // One bit for a register: 3 sets 0x0008, and a further 5 makes it 0x0028. The lower
            // limit keeps out registers 0 and 1, the measured values.
            if (const auto number =
                    parseWhole(value, index(Register::RangeCoefficient), RegisterCount - 1)) {
                m_result.slave.faults.notKeptRegisters |=
                    static_cast<std::uint16_t>(1U << static_cast<unsigned>(*number));
            } else {
                refuse(value, "a settings register from 2 to 7");
            }
        } else if (m_option == "--dial") {
            readDial(value);
        } else if (m_option == "--registration") {
            // Refusing an empty text lets finishDial take an empty m_registration to mean that the
            // option was not given.
            if (value.empty()) {
                refuse(value, "the text the sensor registers with");
            } else {
                m_registration = std::string(value);
            }
        } else if (m_option == "--heartbeat") {
            readHeartbeat(value);
        } else if (m_option == "--link") {
            if (value.empty()) {
                refuse(value, "a path");
            } else {
                m_result.link = std::string(value);
            }
        }
    }

    // Runs after the last argument, when it is known which options were given together. The result
    // gets its dial settings only here, so a refused combination leaves them unset.
    void finishDial() {
        if (!m_dialing) {
            // An interval above zero shows that --heartbeat was given, because readHeartbeat
            // accepts nothing below 1 ms.
            if (!m_registration.empty() || m_dial.heartbeatEvery.count() > 0) {
                fail("--registration and --heartbeat need --dial");
            }
            return;
        }
        if (m_result.tcpListen) {
            fail("--dial and --tcp-listen exclude each other");
            return;
        }
        m_dial.registration = m_registration;
        m_result.dial = m_dial;
    }

    void readDial(std::string_view value) {
        // Splits at the last colon, since an IPv6 address has colons of its own: "[::1]:4000"
        // gives the host "[::1]", then "::1" without its brackets, and port 4000.
        const std::size_t colon = value.rfind(':');
        std::string_view host = value.substr(0, colon);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
            host = host.substr(1, host.size() - 2);
        }
        const auto port = colon == std::string_view::npos
                              ? std::nullopt
                              : parseWhole(value.substr(colon + 1), 1, UINT16_MAX);
        // Refuses a missing colon, a port of 0 and an empty host, which "[]:4000" also comes to
        // once the brackets are gone.
        if (host.empty() || !port) {
            refuse(value, "HOST:PORT, an IPv6 address in brackets");
            return;
        }
        // Sets host and port only, so a heartbeat read earlier into the same m_dial is kept.
        m_dial.host = std::string(host);
        m_dial.port = static_cast<std::uint16_t>(*port);
        m_dialing = true;
    }

    void readHeartbeat(std::string_view value) {
        // Splits at the first colon, so the text may hold more of them: "60:a:b" sends "a:b".
        // Three decimals turn seconds into milliseconds, so "0.5" is 500.
        const std::size_t colon = value.find(':');
        const auto millis =
            colon == std::string_view::npos ? std::nullopt : parseScaled(value.substr(0, colon), 3);
        // The last test refuses an empty text. It is reached only when millis has a value, thus
        // when a colon was found; with npos the sum would wrap to 0. Rounding comes before the
        // limits: "0.0005" counts as 1 ms, "0.0004" as 0 and is refused.
        if (!millis || *millis < 1 || *millis > 3'600'000 || colon + 1 == value.size()) {
            refuse(value, "SECONDS:TEXT with seconds from 0.001 to 3600");
            return;
        }
        m_dial.heartbeatEvery = std::chrono::milliseconds(*millis);
        m_dial.heartbeat = std::string(value.substr(colon + 1));
    }

    // Takes the raw register content, unscaled: "0=1234" stores the same as --moisture 12.34. A
    // negative value has to be written as its unsigned form, so "3=65036" equals --offset -5.00.
    // Without an equals sign there is no number, and the value is refused.
    void readRegisterAssignment(std::string_view value) {
        const std::size_t equals = value.find('=');
        const auto reg = parseWhole(value.substr(0, equals), 0, RegisterCount - 1);
        const auto number = equals == std::string_view::npos
                                ? std::nullopt
                                : parseWhole(value.substr(equals + 1), 0, UINT16_MAX);
        if (!reg || !number) {
            refuse(value, "N=V with register N from 0 to 7 and V from 0 to 65535");
            return;
        }
        setRegister(static_cast<Register>(*reg), toRegister(*number));
    }

    // Does not check the index; callers pass a register from the tables or a number already
    // limited to RegisterCount - 1.
    void setRegister(Register reg, std::uint16_t value) {
        m_result.slave.registers[index(reg)] = value;
    }

    // Builds the message from the current option, for example "--baud: expected a baud rate from
    // 300 to 115200, got '14400'".
    void refuse(std::string_view value, std::string_view expected) {
        fail(std::string(m_option) + ": expected " + std::string(expected) + ", got '" +
             std::string(value) + "'");
    }

    // Only records the error; the loop in read stops on the changed action. It does not throw, so
    // a caller has to return by itself before it uses a value that was refused.
    void fail(std::string message) {
        m_result.action = CommandLine::Action::Error;
        m_result.error = std::move(message);
    }

    std::span<const std::string_view> m_args;
    // Index of the next unread argument; takeValue moves it too, which is how a value is kept from
    // being read as an option.
    std::size_t m_at = 0;
    // The current option without its "=value" part, used for the comparisons and in the messages.
    std::string_view m_option;
    std::optional<std::string_view> m_inlineValue;
    CommandLine m_result;
    // Filled by --dial and --heartbeat in either order, and copied to the result by finishDial
    // only if m_dialing is set.
    DialSettings m_dial;
    std::string m_registration;
    bool m_dialing = false;
};

} // namespace

CommandLine parseCommandLine(std::span<const std::string_view> args) {
    return Reader(args).read();
}

// Names, limits and defaults are written out by hand in this text, so a change to a table, a limit
// or a start value has to be repeated here. It is a raw string: line breaks and indentation are
// printed as they stand.
std::string usageText() {
    return R"(Usage: kv7000-sensor [OPTIONS]

A virtual KV7000 moisture sensor: a Modbus RTU slave on a pseudo-terminal. The first line of
standard output is the device to open; the sensor then runs until it gets SIGINT, SIGTERM or
SIGHUP.

Line:
  --address N          station address, 1 to 250 (default 1); 250 is always answered too
  --baud N             hear and answer only while the line is set to N baud (300, 600, 1200,
                       ... 115200); without it any rate does, as a pty has no real speed
  --paced              send replies byte by byte at the pace of the line's baud rate
  --link PATH          also make PATH a symbolic link to the device (removed on exit)
  --tcp-listen PORT    serve the line as RTU over TCP on 127.0.0.1:PORT (0: a free port), as a
                       serial device server does, and print tcp://127.0.0.1:PORT first instead;
                       the line runs at --baud (default 9600)
  --dial HOST:PORT     call a DTU listener at HOST:PORT (an IPv6 address in brackets), as a 4G
                       DTU does, and carry the line over that connection; called again after
                       a drop; the line runs at --baud (default 9600)
  --registration TEXT  with --dial: the registration packet sent first on each connection
  --heartbeat S:TEXT   with --dial: send TEXT in a packet of its own every S seconds (e.g. 60:ping,
                       0.5:ping)
  --verbose            one line per chunk received and frame sent, on standard error

Start values of the registers:
  --moisture PERCENT   register 0, moisture in %, e.g. 12.34 (default 10.00)
  --voltage VOLTS      register 1, supply voltage in V (default 5.000)
  --range COEFFICIENT  register 2, range coefficient (default 1.0000)
  --offset VALUE       register 3, moisture offset (default 5.00)
  --sleep N            register 4, sleep time in tens of sensor seconds (default 10)
  --wake N             register 5, wake time in sensor seconds (default 10)
  --mode N             register 6, 1 uploads registers 0..6 every wake time, or on each
                       waking with --sleeping (default 0)
  --da-min N           register 7, D/A output minimum (default 750)
  --register N=V       raw value V (0 to 65535) for register N (0 to 7)
  --steady             keep moisture and voltage still instead of drifting slowly

Time:
  --sleeping           sleep and wake in turn, deaf while asleep: awake for the wake time, then
                       asleep for the sleep time; a sleep time of 0 never sleeps. Starts awake;
                       new times apply from the next waking
  --time-scale MS      milliseconds in one sensor second (default 1000)

Faults:
  --bad-crc            send every frame with a wrong CRC
  --no-reply           carry out requests but never answer
  --slow-reply MS      wait MS milliseconds before each reply
  --byte-gap MS        wait MS milliseconds between the bytes of a frame
  --exception CODE     answer every request with Modbus exception CODE
  --flood N            answer every request with N random bytes
  --echo-not-kept N    answer writes to register N (2 to 7) with their echo but keep the old
                       value, as a sensor that clipped the value or reset; repeatable

  --help               show this text
  --version            show the version and the licence
Options take their value as the next argument or after '=' (--address=7).
)";
}

} // namespace kv7000::sensor
