/*
 * Runs a program as a child of the test and collects its exit code and output, and finds the
 * serial lock a process holds. The three public runners differ only in how they prepare a
 * QProcess; one shared routine then starts it, feeds it and waits. That preparation has to come
 * first, since a child takes its environment and modifier at start.
 */
#include "tool_process.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

namespace kv7000::testing {
namespace {

// The time limit applies to the start and to the run separately, so a call can outlast
// `timeoutMs`.
ProcessResult run(QProcess& process, const QString& program, const QStringList& arguments,
                  const QString& input, int timeoutMs) {
    process.start(program, arguments);
    ProcessResult result;
    if (!process.waitForStarted(timeoutMs)) {
        // Here `err` holds Qt's reason, not the child's output, and `exitCode` stays -1.
        result.err = process.errorString();
        return result;
    }
    process.write(input.toUtf8());
    // Gives the child end-of-file; one that reads to the end of its input would otherwise wait
    // until the time-out.
    process.closeWriteChannel();
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        // kill() only requests the end; this waits for it, while `finished` stays false.
        process.waitForFinished();
    }
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace

QStringList ProcessResult::lines() const {
    return out.split('\n', Qt::SkipEmptyParts);
}

ProcessResult runProcess(const QString& program, const QStringList& arguments, const QString& input,
                         int timeoutMs) {
    QProcess process;
    return run(process, program, arguments, input, timeoutMs);
}

ProcessResult runProcessWith(const std::function<void()>& childSetUp, const QString& program,
                             const QStringList& arguments, const QString& input) {
    QProcess process;
    process.setChildProcessModifier(childSetUp);
    return run(process, program, arguments, input, 30000);
}

ProcessResult runProcessWithout(const QStringList& variables, const QString& program,
                                const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& variable : variables) {
        environment.remove(variable);
    }
    process.setProcessEnvironment(environment);
    return run(process, program, arguments, {}, 30000);
}

QString lockFileOf(const std::string& device, qint64 pid) {
    // "/dev/pts/3" becomes "pts_3", sought as "LCK..pts_3"; the prefix is cut by length,
    // unchecked.
    QString name = QString::fromStdString(device).remove(0, QStringLiteral("/dev/").size());
    name.replace('/', '_');
    for (const char* folder : {"/var/lock", "/run/lock", "/tmp", "/var/tmp"}) {
        QFile lock(QString::fromUtf8(folder) + QStringLiteral("/LCK..") + name);
        if (lock.open(QIODevice::ReadOnly) && lock.readLine().trimmed().toLongLong() == pid) {
            return lock.fileName();
        }
    }
    return {};
}

} // namespace kv7000::testing
