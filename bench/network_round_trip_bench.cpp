// Round trip of one read of 7 holding registers over the network transports, from the request
// written to the values in hand, in two comparisons:
//   1. modbus-tcp:// to a libmodbus Modbus TCP server on loopback: the tool's path (the single
//      read, the tool's port with its MBAP converter, the receive handler filling the fields)
//      against libmodbus's modbus_read_registers over TCP to the same server;
//   2. tcp:// through ser2net to a libmodbus RTU slave on a socat pty pair, against the tool's
//      own read of that slave on the local pty: the difference is the transport's overhead.
// Each pair runs in alternating rounds, with the same pause between reads, which is not timed.
//
//   network_round_trip_bench [READS]       (1000 unless given)

#include "bench_support.h"
#include "form/message_outlet.h"
#include "form/tool.h"
#include "handlers/reading.h"
#include "handlers/receive_handler.h"
#include "handlers/startup.h"
#include "handlers/wiring.h"
#include "network_peers.h"
#include "qt/tool_port.h"
#include "wait_for.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <iostream>
#include <modbus.h>

namespace {

using namespace kv7000;
using namespace kv7000::bench;

constexpr int Registers = 7;
constexpr int Baud = 9600;
constexpr int Rounds = 10;
constexpr int WarmUpReads = 20;
constexpr int PauseMs = 10;
constexpr int ReplyTimeoutMs = 1000;
// What the peers serve in register 0, and how the tool shows it.
constexpr std::uint16_t Moisture = 1234;
const QStringList RegisterValues = {"1234", "3300", "10000", "500", "10", "10", "0", "750"};

constexpr double Lost = -1.0;

class NoMessages : public MessageOutlet {
public:
    void show(const Message& message) override {
        std::cerr << "message: " << message.text << std::endl;
    }
};

// The tool as the program runs it, on COM1 mapped to the given entry (a device or a network
// entry).
class ToolPath {
public:
    explicit ToolPath(const QString& entry)
        : m_port(portMap(entry))
        , m_tool(m_port, m_messages) {
        connectHandlers(m_tool);
        load(m_tool);
        m_port.setOnComm([this](int commEvent) {
            m_tool.gate.portEvent(
                commEvent,
                [this, commEvent] {
                    MSComm1_OnComm(m_tool, commEvent);
                    if (m_onAnswer) {
                        m_onAnswer();
                    }
                },
                [this] { countPortEvent(m_tool); });
        });
        // A network entry opens at once and connects behind it; reads start once it is up.
        testing::waitFor(
            [this] {
                return m_port.PortOpen() &&
                       (m_port.linkWords().isEmpty() ||
                        m_port.network().linkState() == NetworkSerialPort::LinkState::Open);
            },
            5000);
    }
    bool ready() const { return m_port.PortOpen(); }

    double read() {
        m_tool.window.txtValue[0].text.clear();
        Clock::time_point start;
        Clock::time_point answered;
        const bool replied = runUntilCalled(
            [&](const std::function<void()>& done) {
                m_onAnswer = [&answered, done] {
                    answered = Clock::now();
                    done();
                };
                start = Clock::now();
                m_tool.gate.run([this] { comDoOnce_Click(m_tool); });
            },
            ReplyTimeoutMs);
        m_onAnswer = nullptr;
        if (!replied || m_tool.window.txtValue[0].text != "12.34") {
            return Lost;
        }
        return Micros(answered - start).count();
    }

private:
    static PortMap portMap(const QString& entry) {
        PortMap map;
        map.setDevice(1, entry);
        return map;
    }

    NoMessages m_messages;
    ToolPort m_port;
    Tool m_tool;
    std::function<void()> m_onAnswer;
};

// libmodbus over TCP to the Modbus TCP server; the entry is its "modbus-tcp://HOST:PORT".
class LibmodbusTcpPath {
public:
    explicit LibmodbusTcpPath(const QString& entry)
        : m_context(modbus_new_tcp("127.0.0.1", entry.section(QLatin1Char(':'), -1).toInt())) {
        m_connected = m_context != nullptr && modbus_set_slave(m_context, 1) == 0 &&
                      modbus_connect(m_context) == 0;
        if (m_connected) {
            modbus_set_response_timeout(m_context, 0, ReplyTimeoutMs * 1000);
        }
    }
    ~LibmodbusTcpPath() {
        if (m_context != nullptr) {
            modbus_close(m_context);
            modbus_free(m_context);
        }
    }
    LibmodbusTcpPath(const LibmodbusTcpPath&) = delete;
    LibmodbusTcpPath& operator=(const LibmodbusTcpPath&) = delete;
    bool ready() const { return m_connected; }

    double read() {
        std::uint16_t values[Registers] = {};
        const auto start = Clock::now();
        const int count = modbus_read_registers(m_context, 0, Registers, values);
        const auto end = Clock::now();
        if (count != Registers || values[0] != Moisture) {
            return Lost;
        }
        return Micros(end - start).count();
    }

private:
    modbus_t* m_context;
    bool m_connected = false;
};

struct Tally {
    std::vector<double> times;
    int lost = 0;
};

template <typename Path> bool runRound(const QString& entry, int reads, bool warmUp, Tally& tally) {
    Path path(entry);
    if (!path.ready()) {
        std::cerr << "could not open " << entry.toStdString() << std::endl;
        return false;
    }
    for (int i = 0; i < (warmUp ? WarmUpReads : 0); ++i) {
        path.read();
        QThread::msleep(PauseMs);
    }
    for (int i = 0; i < reads; ++i) {
        const double micros = path.read();
        if (micros == Lost) {
            ++tally.lost;
        } else {
            tally.times.push_back(micros);
        }
        QThread::msleep(PauseMs);
    }
    return true;
}

// A socat pty pair and the libmodbus RTU slave on one end; the other end is the line's device.
class RtuSlave {
public:
    bool start() {
        const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
        if (socat.isEmpty() || !m_dir.isValid()) {
            std::cerr << "socat is needed for the pty pair" << std::endl;
            return false;
        }
        const QString slaveEnd = m_dir.filePath(QStringLiteral("slave"));
        m_device = m_dir.filePath(QStringLiteral("line"));
        m_socat.start(socat,
                      {"pty,raw,echo=0,link=" + slaveEnd, "pty,raw,echo=0,link=" + m_device});
        if (!testing::waitFor(
                [&] { return QFileInfo::exists(slaveEnd) && QFileInfo::exists(m_device); }, 5000)) {
            std::cerr << "socat made no pty pair" << std::endl;
            return false;
        }
        QStringList arguments = {slaveEnd, QString::number(Baud)};
        arguments += RegisterValues;
        return m_slave.start(QStringLiteral(KV7000_BENCH_LIBMODBUS_SLAVE), arguments) == "ready";
    }
    ~RtuSlave() {
        m_socat.kill();
        m_socat.waitForFinished();
    }
    const QString& device() const { return m_device; }

private:
    QTemporaryDir m_dir;
    QProcess m_socat;
    testing::PeerProcess m_slave;
    QString m_device;
};

void printRow(const char* name, const Tally& tally) {
    const Spread spread = spreadOf(tally.times);
    std::cout << "| " << name << " | " << tally.times.size() << " | " << tally.lost << " | "
              << fixed(spread.median, 0) << " | " << fixed(spread.p99, 0) << " |\n";
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    const int reads = argc > 1 ? std::max(Rounds, std::atoi(argv[1])) : 1000;
    const int perRound = reads / Rounds;

    testing::PeerProcess server;
    QStringList serverArguments = {QStringLiteral("0")};
    serverArguments += RegisterValues;
    const QString serverReady =
        server.start(QStringLiteral(KV7000_BENCH_LIBMODBUS_TCP_SERVER), serverArguments);
    if (!serverReady.startsWith(QStringLiteral("ready "))) {
        std::cerr << "the Modbus TCP server did not start" << std::endl;
        return 1;
    }
    const QString modbusTcp = QStringLiteral("modbus-tcp://127.0.0.1:") + serverReady.mid(6);

    RtuSlave slave;
    if (!slave.start() || !testing::Ser2net::available()) {
        std::cerr << "the RTU slave or ser2net is missing" << std::endl;
        return 1;
    }
    testing::Ser2net ser2net(slave.device());
    if (!ser2net.started()) {
        std::cerr << "ser2net did not start" << std::endl;
        return 1;
    }

    Tally toolModbusTcp;
    Tally libmodbusTcp;
    Tally toolSer2net;
    Tally toolLocal;
    for (int round = 0; round < Rounds; ++round) {
        const bool first = round == 0;
        if (!runRound<ToolPath>(modbusTcp, perRound, first, toolModbusTcp) ||
            !runRound<LibmodbusTcpPath>(modbusTcp, perRound, first, libmodbusTcp) ||
            !runRound<ToolPath>(ser2net.rawEntry(), perRound, first, toolSer2net) ||
            !runRound<ToolPath>(slave.device(), perRound, first, toolLocal)) {
            return 1;
        }
    }

    std::cout << "Round trip of a read of " << Registers << " registers over loopback, "
              << perRound * Rounds << " reads a path in " << Rounds << " alternating rounds\n"
              << machineLine() << "\n\n"
              << "| path | reads | lost | median µs | p99 µs |\n|---|---|---|---|---|\n";
    printRow("tool, modbus-tcp:// to a libmodbus Modbus TCP server", toolModbusTcp);
    printRow("libmodbus modbus_read_registers over TCP, same server", libmodbusTcp);
    printRow("tool, tcp:// through ser2net to a libmodbus RTU slave on a pty", toolSer2net);
    printRow("tool, the same slave on the local pty", toolLocal);
    const Spread toolMbap = spreadOf(toolModbusTcp.times);
    const Spread peer = spreadOf(libmodbusTcp.times);
    const Spread viaSer2net = spreadOf(toolSer2net.times);
    const Spread local = spreadOf(toolLocal.times);
    std::cout << "\n| comparison | median | p99 | goal (median) |\n|---|---|---|---|\n"
              << "| tool modbus-tcp / libmodbus TCP | " << ratioText(toolMbap.median, peer.median)
              << " | " << ratioText(toolMbap.p99, peer.p99) << " | at most 1.0 |\n"
              << "| tcp:// through ser2net minus the local pty, µs | "
              << fixed(viaSer2net.median - local.median, 0) << " | "
              << fixed(viaSer2net.p99 - local.p99, 0) << " | stated |\n";
    return 0;
}
