/*
 * Writes two kinds of text file: a batch record that grows row by row, and a profile saved in one
 * go. open() must succeed before append() is of use; the header and the rows share one write path
 * that cuts the file back to its former length on failure. Failures come back as false with a
 * reason for the caller to show.
 */
#include "qt/provision_record_file.h"

#include "provision/provision_record.h"
#include "qt/exchange_log_file.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>

namespace kv7000 {

bool ProvisionRecordFile::open(const QString& path, QString* reason) {
    // Checked before the close, so that naming a folder leaves a record that is already open as it
    // was.
    if (QFileInfo(path).isDir()) {
        *reason = QStringLiteral("%1 is a folder").arg(path);
        return false;
    }
    m_file.close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *reason = m_file.errorString();
        return false;
    }
    // An existing record with content gets no second header; its rows simply go on.
    if (m_file.size() == 0 &&
        !writeWhole(QByteArray::fromStdString(provisionRecordHeader() + "\n"), reason)) {
        m_file.close();
        return false;
    }
    return true;
}

bool ProvisionRecordFile::append(const ProvisionResult& result, const QString& port, int baud,
                                 QString* reason) {
    if (!m_file.isOpen()) {
        *reason = QStringLiteral("no record file is open");
        return false;
    }
    const RecordContext context{isoTime(QDateTime::currentDateTime()).toStdString(),
                                port.toStdString(), baud,
                                QCoreApplication::applicationVersion().toStdString()};
    return writeWhole(QByteArray::fromStdString(provisionRecordRow(result, context) + "\n"),
                      reason);
}

bool ProvisionRecordFile::writeWhole(const QByteArray& bytes, QString* reason) {
    const qint64 before = m_file.size();
    if (m_file.write(bytes) == bytes.size() && m_file.flush()) {
        return true;
    }
    *reason = m_file.errorString();
    // Half a row would spoil the file for whoever reads it: it goes again.
    m_file.resize(before);
    return false;
}

bool saveProfileFile(const QString& path, const std::string& text, QString* reason) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *reason = file.errorString();
        return false;
    }
    const QByteArray bytes = QByteArray::fromStdString(text);
    // QSaveFile writes to a temporary file and commit() puts it in place of the target, so a
    // return before that keeps the former profile.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        *reason = file.errorString();
        return false;
    }
    return true;
}

} // namespace kv7000
