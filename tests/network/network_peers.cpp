/*
 * Starts and stops the programs that network tests talk to, and finds ports for them on 127.0.0.1.
 * PeerProcess owns one child process and ends it on destruction. Ser2net builds on it: it picks
 * two ports, passes its configuration on the command line and counts as started once both ports
 * listen. Callers check started() before they use the entries.
 */
#include "network_peers.h"

#include "wait_for.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

namespace kv7000::testing {

// Port 0 makes the system choose. The server closes on return, which leaves the number for the
// caller's own peer to listen on.
std::uint16_t freeLoopbackPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// The table holds the address as little-endian hex and the port as four hex digits, so port 4001
// is looked up as 0100007F:0FA1. A timeout of 0 gives false without a look.
bool listensOn(std::uint16_t port, int timeoutMs) {
    // A line of /proc/net/tcp: "sl local_address rem_address st ...", st 0A is LISTEN.
    const QString local =
        QStringLiteral("0100007F:%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        // Opened anew on each pass, since one reading is a snapshot.
        QFile table(QStringLiteral("/proc/net/tcp"));
        if (table.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : table.readAll().split('\n')) {
                // The columns are padded with spaces; simplified() reduces each gap to one, so the
                // field numbers hold. The size check passes over the empty piece after the last
                // newline.
                const auto fields = line.simplified().split(' ');
                if (fields.size() > 3 && fields[1] == local.toLatin1() && fields[3] == "0A") {
                    return true;
                }
            }
        }
        runEventLoop(20);
    }
    return false;
}

PeerProcess::~PeerProcess() {
    stop();
}

bool PeerProcess::launch(const QString& program, const QStringList& arguments) {
    // Replaces any process held before. With separate channels, error output cannot be mistaken
    // for the first line that start() reads.
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->start(program, arguments);
    return m_process->waitForStarted(5000);
}

QString PeerProcess::start(const QString& program, const QStringList& arguments) {
    if (!launch(program, arguments)) {
        return {};
    }
    QElapsedTimer timer;
    timer.start();
    // Ends with a full line, after 10 s or when the program exits. In the last two cases readLine
    // gives whatever came, possibly nothing.
    while (!m_process->canReadLine() && timer.elapsed() < 10000 &&
           m_process->state() == QProcess::Running) {
        m_process->waitForReadyRead(100);
    }
    return QString::fromUtf8(m_process->readLine()).trimmed();
}

bool PeerProcess::running() const {
    return m_process && m_process->state() == QProcess::Running;
}

void PeerProcess::stop() {
    // Also covers an object that never launched anything, so stop() can be called at any time and
    // more than once.
    if (!running()) {
        return;
    }
    // Asks first, so that the program can clean up, and kills it if it is still there after 3 s.
    // The second wait collects the killed process.
    m_process->terminate();
    if (!m_process->waitForFinished(3000)) {
        m_process->kill();
        m_process->waitForFinished(3000);
    }
}

// An ordinary user's PATH may lack /usr/sbin, so that folder is searched separately.
bool Ser2net::available() {
    return !QStandardPaths::findExecutable(QStringLiteral("ser2net")).isEmpty() ||
           !QStandardPaths::findExecutable(QStringLiteral("ser2net"), {QStringLiteral("/usr/sbin")})
                .isEmpty();
}

// The start counts as failed if the program does not launch or if either port is still without a
// listener after its 5 s. m_files is declared before m_process, so ser2net has stopped before the
// folder with its pid file is removed.
Ser2net::Ser2net(const QString& device)
    : m_raw(freeLoopbackPort())
    , m_rfc2217(freeLoopbackPort()) {
    QString program = QStandardPaths::findExecutable(QStringLiteral("ser2net"));
    if (program.isEmpty()) {
        program = QStandardPaths::findExecutable(QStringLiteral("ser2net"),
                                                 {QStringLiteral("/usr/sbin")});
    }
    // Two connections of one device; "local" ignores the modem lines a pty does not have.
    const QString config = QStringLiteral("connection: &raw\n"
                                          "  accepter: tcp,127.0.0.1,%1\n"
                                          "  connector: serialdev,%3,9600n81,local\n"
                                          "  options:\n"
                                          "    kickolduser: true\n"
                                          "connection: &rfc2217\n"
                                          "  accepter: telnet(rfc2217),tcp,127.0.0.1,%2\n"
                                          "  connector: serialdev,%3,9600n81,local\n"
                                          "  options:\n"
                                          "    kickolduser: true\n")
                               .arg(m_raw)
                               .arg(m_rfc2217)
                               .arg(device);
    // -n: stays in the foreground; -u: no lock files; -P: its pid file in a folder of its own.
    m_started = m_process.launch(program,
                                 {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-P"),
                                  m_files.filePath("ser2net.pid"), QStringLiteral("-Y"), config}) &&
                listensOn(m_raw) && listensOn(m_rfc2217);
}

QString Ser2net::rawEntry() const {
    return QStringLiteral("tcp://127.0.0.1:%1").arg(m_raw);
}

QString Ser2net::rfc2217Entry() const {
    return QStringLiteral("rfc2217://127.0.0.1:%1").arg(m_rfc2217);
}

} // namespace kv7000::testing
