#include "tool_process.h"

#include <QProcess>

namespace kv7000::testing {

QStringList ProcessResult::lines() const {
    return out.split('\n', Qt::SkipEmptyParts);
}

ProcessResult runProcess(const QString& program, const QStringList& arguments, const QString& input,
                         int timeoutMs) {
    QProcess process;
    process.start(program, arguments);
    ProcessResult result;
    if (!process.waitForStarted(timeoutMs)) {
        result.err = process.errorString();
        return result;
    }
    process.write(input.toUtf8());
    process.closeWriteChannel();
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace kv7000::testing
