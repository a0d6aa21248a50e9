#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

namespace kv7000 {

// Where the rows of a log go: the log file, or in tests a device that fails on purpose (a disk
// that fills up, a file that is removed).
class LogTarget {
public:
    virtual ~LogTarget() = default;

    // Appends `bytes`, handed to the system at once; how many it took: fewer, or -1, when it
    // failed, with the system's reason in errorString().
    virtual qint64 append(const QByteArray& bytes) = 0;
    virtual QString errorString() const = 0;
    virtual qint64 size() const = 0;
    // Cuts the target back to `size` bytes, to take out a row that was written in part.
    virtual bool cutBackTo(qint64 size) = 0;
    // Whether the file was removed while it is written: its rows then reach no file.
    virtual bool removed() const = 0;
};

// A log file opened for appending; each append is a write to the system, so a tool that is
// killed loses nothing it wrote.
class LogFile final : public LogTarget {
public:
    // Opens `path` for appending, creating it; false with the system's reason in `reason`.
    bool open(const QString& path, QString* reason);

    qint64 append(const QByteArray& bytes) override;
    QString errorString() const override { return m_file.errorString(); }
    qint64 size() const override { return m_file.size(); }
    bool cutBackTo(qint64 size) override { return m_file.resize(size); }
    bool removed() const override;

private:
    QFile m_file;
};

// Why `path` cannot take a log, in English; none when it can. Only a regular file, or a name
// that no file has yet, can: the check comes before the file is opened, so that a FIFO cannot hold
// the tool and a serial device cannot receive the rows.
std::optional<QString> unfitForLog(const QString& path);

// Whether two paths name one file, through links and other names of it; for names that no file
// has yet, whether they would make the same file.
bool sameFile(const QString& first, const QString& second);

} // namespace kv7000
