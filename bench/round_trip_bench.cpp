// Round trip of one read of 7 holding registers over a pty, from the request written to the
// values in hand: the tool's own path (the single read, the QSerialPort adapter, the receive
// handler filling the fields) against libmodbus's modbus_read_registers and Qt SerialBus's
// QModbusRtuSerialClient. All three read the same libmodbus slave on the same socat pty pair,
// in alternating rounds, with the same pause between reads, which is not timed.
//
//   round_trip_bench [READS]       (1000 unless given)
//
// Prints one table of medians, 99th percentiles and the ratios tool/libmodbus and
// tool/Qt SerialBus.

#include "bench_support.h"
#include "form/message_outlet.h"
#include "form/tool.h"
#include "handlers/reading.h"
#include "handlers/receive_handler.h"
#include "handlers/startup.h"
#include "handlers/wiring.h"
#include "qt/qt_serial_port.h"
#include "wait_for.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QModbusDataUnit>
#include <QModbusReply>
#include <QModbusRtuSerialClient>
#include <QProcess>
#include <QSerialPort>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>
#include <iostream>
#include <modbus.h>
#include <optional>

namespace {

using namespace kv7000;
using namespace kv7000::bench;

// Read from address 0 by each path. It also sizes the buffer of the libmodbus path, which accepts
// a read only when this many registers came back.
constexpr int Registers = 7;
constexpr int SlaveStation = 1;
constexpr int Baud = 9600;
// Each path gets reads / Rounds reads a round, so 1000 makes 100, and 1005 makes 100 as well: the
// remainder is dropped.
constexpr int Rounds = 10;
// Made in the first round only, with their results thrown away, so that first-use costs stay out
// of the tally.
constexpr int WarmUpReads = 20;
// Quiet time between two reads: longer than any inter-frame delay a client keeps at 9600 baud.
constexpr int PauseMs = 10;
constexpr int ReplyTimeoutMs = 1000;
// What the slave serves in register 0, and how each path shows it.
constexpr std::uint16_t Moisture = 1234;

// A read that failed: no reply in time or wrong values.
constexpr double Lost = -1.0;

// Messages go to stderr, so that the table on stdout can be piped or pasted unmixed.
class NoMessages : public MessageOutlet {
public:
    void show(const Message& message) override {
        std::cerr << "message: " << message.text << std::endl;
    }
};

// Blocks the thread, so no event loop runs meanwhile; whatever reaches the port waits for the next
// read.
void pause() {
    QThread::msleep(PauseMs);
}

// The tool as the program runs it, on COM1 mapped to the pty.
class ToolPath {
public:
    explicit ToolPath(const QString& device)
        : m_port(portMap(device))
        , m_tool(m_port, m_messages) {
        // Wiring and load are both done before the first ready(), which asks the port itself
        // whether it is open.
        connectHandlers(m_tool);
        load(m_tool);
        // The answer is awaited right after the receive handler, so the port event is joined here.
        m_port.setOnComm([this](int commEvent) {
            // The gate takes two callbacks: one runs the receive handler and then reports the
            // answer, the other only counts the event. An event that is merely counted therefore
            // never ends a read.
            m_tool.gate.portEvent(
                commEvent,
                [this, commEvent] {
                    MSComm1_OnComm(m_tool, commEvent);
                    // Empty outside read(), so an event that comes between two reads is still
                    // handled but reports to nobody.
                    if (m_onAnswer) {
                        m_onAnswer();
                    }
                },
                [this] { countPortEvent(m_tool); });
        });
    }
    bool ready() const { return m_port.PortOpen(); }

    // Starts a click on the tool's single-read handler and runs the event loop until the receive
    // handler has returned or the timeout passes. The time thus covers building the request, the
    // line, and decoding into the fields.
    double read() {
        // Without this the "12.34" of the previous read would still stand there and pass for the
        // answer to this one.
        m_tool.window.txtValue[0].text.clear();
        Clock::time_point start;
        Clock::time_point answered;
        const bool replied = runUntilCalled(
            [&](const std::function<void()>& done) {
                m_onAnswer = [&answered, done] {
                    answered = Clock::now();
                    done();
                };
                // Taken before the gate runs the click, so the handler's own work counts as part
                // of the round trip.
                start = Clock::now();
                m_tool.gate.run([this] { comDoOnce_Click(m_tool); });
            },
            ReplyTimeoutMs);
        // The callback refers to the local variable answered, so it must be gone before this
        // function returns; a late reply would otherwise write to a dead variable.
        m_onAnswer = nullptr;
        // The field shows register 0 in hundredths: 1234 becomes "12.34". An empty or different
        // text makes the read Lost even though an event came in time.
        if (!replied || m_tool.window.txtValue[0].text != "12.34") {
            return Lost;
        }
        return Micros(answered - start).count();
    }

private:
    // Static because it runs in the initializer list, before the members exist.
    static PortMap portMap(const QString& device) {
        PortMap map;
        map.setDevice(1, device);
        return map;
    }

    // The order of these members matters: m_tool is built from the port and the messages, so both
    // must be declared before it and outlive it.
    NoMessages m_messages;
    QtSerialPort m_port;
    Tool m_tool;
    // Called once the receive handler has filled the fields.
    std::function<void()> m_onAnswer;
};

// The blocking contender: modbus_read_registers returns with the values or an error, so no event
// loop takes part in its time.
class LibmodbusPath {
public:
    explicit LibmodbusPath(const QString& device)
        : m_context(modbus_new_rtu(device.toLocal8Bit().constData(), Baud, 'N', 8, 1)) {
        // The chain stops at the first failure, so a null context is never passed on, and ready()
        // is true only when all three steps worked.
        m_connected = m_context != nullptr && modbus_set_slave(m_context, SlaveStation) == 0 &&
                      modbus_connect(m_context) == 0;
        if (m_connected) {
            modbus_set_response_timeout(m_context, 0, ReplyTimeoutMs * 1000);
        }
    }
    // Runs for a failed connect too: the context exists from modbus_new_rtu on and has to be freed
    // whether or not the port opened.
    ~LibmodbusPath() {
        if (m_context != nullptr) {
            modbus_close(m_context);
            modbus_free(m_context);
        }
    }
    // The class owns a raw context; a copy would free it a second time.
    LibmodbusPath(const LibmodbusPath&) = delete;
    LibmodbusPath& operator=(const LibmodbusPath&) = delete;
    bool ready() const { return m_connected; }

    double read() {
        std::uint16_t values[Registers] = {};
        const auto start = Clock::now();
        const int count = modbus_read_registers(m_context, 0, Registers, values);
        const auto end = Clock::now();
        // libmodbus returns -1 on failure, which differs from Registers like any short count does.
        // The check comes after the end time is taken, so it is not timed.
        if (count != Registers || values[0] != Moisture) {
            return Lost;
        }
        return Micros(end - start).count();
    }

private:
    modbus_t* m_context;
    bool m_connected = false;
};

class QtSerialBusPath {
public:
    explicit QtSerialBusPath(const QString& device) {
        m_client.setConnectionParameter(QModbusDevice::SerialPortNameParameter, device);
        m_client.setConnectionParameter(QModbusDevice::SerialBaudRateParameter, Baud);
        m_client.setConnectionParameter(QModbusDevice::SerialDataBitsParameter, QSerialPort::Data8);
        m_client.setConnectionParameter(QModbusDevice::SerialParityParameter,
                                        QSerialPort::NoParity);
        m_client.setConnectionParameter(QModbusDevice::SerialStopBitsParameter,
                                        QSerialPort::OneStop);
        m_client.setTimeout(ReplyTimeoutMs);
        // A retry would hide a lost reply and add a whole timeout to the time of a read that then
        // succeeded.
        m_client.setNumberOfRetries(0);
        m_client.connectDevice();
        // connectDevice may return before the connection is up, so the event loop is given up to 2
        // s. The outcome is not kept here; ready() asks for the state again.
        testing::waitFor([this] { return m_client.state() == QModbusDevice::ConnectedState; },
                         2000);
    }
    ~QtSerialBusPath() { m_client.disconnectDevice(); }
    bool ready() const { return m_client.state() == QModbusDevice::ConnectedState; }

    double read() {
        Clock::time_point start;
        Clock::time_point finished;
        QModbusReply* reply = nullptr;
        // The outer wait is twice the client's own timeout, 2000 ms against 1000 ms, so a missing
        // reply normally ends as a finished reply with an error, not as an abandoned one.
        const bool replied = runUntilCalled(
            [&](const std::function<void()>& done) {
                start = Clock::now();
                reply = m_client.sendReadRequest(
                    QModbusDataUnit(QModbusDataUnit::HoldingRegisters, 0, Registers), SlaveStation);
                if (reply != nullptr) {
                    QObject::connect(reply, &QModbusReply::finished, [&finished, done] {
                        finished = Clock::now();
                        done();
                    });
                }
            },
            2 * ReplyTimeoutMs);
        // Null means the client did not send the request at all.
        if (reply == nullptr) {
            return Lost;
        }
        const bool sound = replied && reply->error() == QModbusDevice::NoError &&
                           reply->result().value(0) == Moisture;
        // The caller owns the reply. It is released through the event loop, after its error and
        // values have been read above.
        reply->deleteLater();
        if (!sound) {
            return Lost;
        }
        return Micros(finished - start).count();
    }

private:
    QModbusRtuSerialClient m_client;
};

// Times are in microseconds and hold good reads only; a lost read is counted but never drags the
// median.
struct Tally {
    std::vector<double> times;
    int lost = 0;
};

// One round of a path: opened, warmed up when asked, read `reads` times, closed again.
template <typename Path>
bool runRound(const QString& device, int reads, bool warmUp, Tally& tally) {
    // Lives for this round only. Its destructor releases the pty before the next path opens the
    // same device.
    Path path(device);
    if (!path.ready()) {
        return false;
    }
    for (int i = 0; i < (warmUp ? WarmUpReads : 0); ++i) {
        path.read();
        pause();
    }
    for (int i = 0; i < reads; ++i) {
        const double micros = path.read();
        // Exact comparison works because read() returns this very constant, and an elapsed time is
        // not negative.
        if (micros == Lost) {
            ++tally.lost;
        } else {
            tally.times.push_back(micros);
        }
        pause();
    }
    return true;
}

// A socat pty pair and the libmodbus slave on one end of it.
class Peer {
public:
    // Socat comes first, since the slave opens a link that socat creates. On false the caller must
    // give up; the destructor clears away whatever was started.
    bool start(const QString& slaveProgram) {
        const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
        if (socat.isEmpty() || !m_dir.isValid()) {
            std::cerr << "socat is needed for the pty pair" << std::endl;
            return false;
        }
        const QString slaveEnd = m_dir.filePath(QStringLiteral("slave"));
        m_masterEnd = m_dir.filePath(QStringLiteral("master"));
        m_socat.start(socat,
                      {"pty,raw,echo=0,link=" + slaveEnd, "pty,raw,echo=0,link=" + m_masterEnd});
        // Both links must exist before anything opens them; socat makes them some time after its
        // process has started.
        if (!testing::waitFor(
                [&] { return QFileInfo::exists(slaveEnd) && QFileInfo::exists(m_masterEnd); },
                5000)) {
            std::cerr << "socat made no pty pair" << std::endl;
            return false;
        }
        // The "1234" is Moisture written out. Change both together, or every read counts as lost.
        m_slave.start(slaveProgram, {slaveEnd, QString::number(Baud), "1234", "3300", "10000",
                                     "500", "10", "10", "0", "750"});
        // The slave prints "ready" once it serves; reading before that would count its start-up as
        // lost replies.
        if (!testing::waitFor([&] { return m_slave.canReadLine(); }, 5000) ||
            m_slave.readLine().trimmed() != "ready") {
            std::cerr << "the libmodbus slave did not start: "
                      << m_slave.readAllStandardError().toStdString() << std::endl;
            return false;
        }
        return true;
    }
    // The slave goes before the pty it uses. Waiting for each process also means that none is left
    // when m_dir, declared first and so destroyed last, removes the directory.
    ~Peer() {
        for (QProcess* process : {&m_slave, &m_socat}) {
            process->kill();
            process->waitForFinished();
        }
    }
    const QString& masterEnd() const { return m_masterEnd; }

private:
    QTemporaryDir m_dir;
    QProcess m_socat;
    QProcess m_slave;
    QString m_masterEnd;
};

// The reads column shows the good reads only; add the lost column to get the number tried.
void printRow(const char* name, const Tally& tally) {
    const Spread spread = spreadOf(tally.times);
    std::cout << "| " << name << " | " << tally.times.size() << " | " << tally.lost << " | "
              << fixed(spread.median, 0) << " | " << fixed(spread.p99, 0) << " |\n";
}

} // namespace

int main(int argc, char** argv) {
    // The tool's event loop as it runs without a window.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    // An argument that is not a number gives 0 and is raised to 10, so each round has at least one
    // read.
    const int reads = argc > 1 ? std::max(Rounds, std::atoi(argv[1])) : 1000;
    Peer peer;
    if (!peer.start(QStringLiteral(KV7000_BENCH_LIBMODBUS_SLAVE))) {
        return 1;
    }
    const QString device = peer.masterEnd();

    Tally tool;
    Tally libmodbus;
    Tally serialBus;
    const int perRound = reads / Rounds;
    for (int round = 0; round < Rounds; ++round) {
        const bool first = round == 0;
        // Stops at the first path that fails to open, as a table with an unequal number of rounds
        // would compare nothing.
        if (!runRound<ToolPath>(device, perRound, first, tool) ||
            !runRound<LibmodbusPath>(device, perRound, first, libmodbus) ||
            !runRound<QtSerialBusPath>(device, perRound, first, serialBus)) {
            std::cerr << "a path could not open " << device.toStdString() << std::endl;
            return 1;
        }
    }

    std::cout << "Round trip of a read of " << Registers << " registers over a socat pty pair to "
              << "a libmodbus slave, " << perRound * Rounds << " reads a path in " << Rounds
              << " alternating rounds\n"
              << machineLine() << "\n\n"
              << "| path | reads | lost | median µs | p99 µs |\n|---|---|---|---|---|\n";
    printRow("kv7000 tool (single read, adapter, receive handler)", tool);
    printRow("libmodbus modbus_read_registers", libmodbus);
    printRow("Qt SerialBus QModbusRtuSerialClient", serialBus);
    const Spread t = spreadOf(tool.times);
    const Spread l = spreadOf(libmodbus.times);
    const Spread q = spreadOf(serialBus.times);
    // The goals are printed for the reader only: the exit code stays 0 whatever the ratios are.
    std::cout << "\n| ratio | median | p99 | goal (median) |\n|---|---|---|---|\n"
              << "| tool / libmodbus | " << ratioText(t.median, l.median) << " | "
              << ratioText(t.p99, l.p99) << " | at most 1.0 |\n"
              << "| tool / Qt SerialBus | " << ratioText(t.median, q.median) << " | "
              << ratioText(t.p99, q.p99) << " | at most 0.5 |\n";
    return 0;
}
