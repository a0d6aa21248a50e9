#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace kv7000::testing {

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

// The same with `childSetUp` run in the child just before the program starts (limits, signals).
ProcessResult runProcessWith(const std::function<void()>& childSetUp, const QString& program,
                             const QStringList& arguments, const QString& input = {});

// The same with environment variables taken away.
ProcessResult runProcessWithout(const QStringList& variables, const QString& program,
                                const QStringList& arguments);

} // namespace kv7000::testing
