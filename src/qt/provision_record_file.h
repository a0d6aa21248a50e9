#pragma once

#include "provision/provisioning_run.h"

#include <QFile>
#include <QString>

namespace kv7000 {

// The record of a batch (--record, the provisioning window): one CSV row per sensor and attempt
// (UTF-8, a header first), appended and flushed at once, so that a batch leaves a file a customer
// can be given. A row is written whole or not at all.
class ProvisionRecordFile {
public:
    // Opens `path` for appending, writing the header into an empty file; false with the system's
    // reason in `reason` when it cannot be created or written.
    bool open(const QString& path, QString* reason);
    // Appends the row of `result` on `port` (COM1 /dev/ttyUSB0) at `baud`, now; false with the
    // reason when it could not be written whole.
    bool append(const ProvisionResult& result, const QString& port, int baud, QString* reason);
    QString path() const { return m_file.fileName(); }

private:
    bool writeWhole(const QByteArray& bytes, QString* reason);

    QFile m_file;
};

// Saves a profile's text to `path` whole or not at all; false with the reason when it cannot.
bool saveProfileFile(const QString& path, const std::string& text, QString* reason);

} // namespace kv7000
