#include "qt/log_target.h"

#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

namespace kv7000 {

bool LogFile::open(const QString& path, QString* reason) {
    m_file.setFileName(path);
    // Unbuffered: each append is one write to the system, checked there and then.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text |
                     QIODevice::Unbuffered)) {
        *reason = m_file.errorString();
        return false;
    }
    return true;
}

qint64 LogFile::append(const QByteArray& bytes) {
    return m_file.write(bytes);
}

bool LogFile::removed() const {
#if defined(Q_OS_UNIX)
    // The open file counts no name once every name of it is gone; one call on the open file.
    struct stat status {};
    return ::fstat(m_file.handle(), &status) == 0 && status.st_nlink == 0;
#else
    // Elsewhere a file that is open cannot be removed, only its name looked for.
    return !QFileInfo::exists(m_file.fileName());
#endif
}

std::optional<QString> unfitForLog(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists()) {
        return std::nullopt;
    }
    if (file.isDir()) {
        return QStringLiteral("it is a folder");
    }
    if (!file.isFile()) {
        return QStringLiteral("it is not a regular file (a device, a FIFO or a socket)");
    }
    return std::nullopt;
}

namespace {

// Where a file that does not exist yet would be made: its folder with links resolved, and its
// name.
QString newFilePath(const QString& path) {
    const QFileInfo file(path);
    return QFileInfo(file.absolutePath()).canonicalFilePath() + QLatin1Char('/') + file.fileName();
}

} // namespace

bool sameFile(const QString& first, const QString& second) {
    const bool firstExists = QFileInfo::exists(first);
    if (firstExists != QFileInfo::exists(second)) {
        return false;
    }
    if (!firstExists) {
        return newFilePath(first) == newFilePath(second);
    }
#if defined(Q_OS_UNIX)
    struct stat one {};
    struct stat other {};
    return ::stat(QFile::encodeName(first).constData(), &one) == 0 &&
           ::stat(QFile::encodeName(second).constData(), &other) == 0 &&
           one.st_dev == other.st_dev && one.st_ino == other.st_ino;
#else
    const QString canonical = QFileInfo(first).canonicalFilePath();
    return !canonical.isEmpty() &&
           canonical.compare(QFileInfo(second).canonicalFilePath(), Qt::CaseInsensitive) == 0;
#endif
}

} // namespace kv7000
