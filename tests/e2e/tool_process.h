#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string>

namespace kv7000::testing {

// The tool under test, built beside the suite.
inline const QString toolPath = QStringLiteral(KV7000_TOOL_PATH);

struct ProcessResult {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
    // The printed lines, without their newlines.
    QStringList lines() const;
};

// Runs `program` with `arguments`, feeds it `input` on standard input and waits for it to end.
ProcessResult runProcess(const QString& program, const QStringList& arguments,
                         const QString& input = {}, int timeoutMs = 30000);

// The UUCP lock file that QSerialPort took for a device in process `pid`: LCK.. and the device's
// name below /dev, with its slashes as underscores, in one of the lock folders, holding the PID on
// its first line. Nothing while there is none.
QString lockFileOf(const std::string& device, qint64 pid);
// The same with `childSetUp` run in the child just before the program starts (limits, signals).
ProcessResult runProcessWith(const std::function<void()>& childSetUp, const QString& program,
                             const QStringList& arguments, const QString& input = {});

// The same with environment variables taken away.
ProcessResult runProcessWithout(const QStringList& variables, const QString& program,
                                const QStringList& arguments);

} // namespace kv7000::testing
