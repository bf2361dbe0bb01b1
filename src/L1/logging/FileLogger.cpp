#include "logging/FileLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <utility>

namespace logging {
namespace pack {

namespace {

constexpr qint64 bytesPerMB = 1048576;
constexpr int levelWidth = 8;

qint64 fileSize(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

// Text of a byte array up to its first NUL byte, as UTF-8.
QString utf8UpToNul(const QByteArray& bytes) {
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(bytes.constData(), nul < 0 ? bytes.size() : nul);
}

void trimToNewestLines(const QString& path, qint64 limit) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        return;
    }
    const QString text = utf8UpToNul(in.readAll());
    in.close();
    QString rest = text;
    if (text.size() > limit) {
        const int cut = text.size() - static_cast<int>(limit);
        rest = text.mid(cut);
        // The cut usually lands inside a line; that partial line goes. A cut
        // right after a line feed keeps a whole first line.
        if (text.at(cut - 1) != QLatin1Char('\n')) {
            const int feed = rest.indexOf(QLatin1Char('\n'));
            if (feed >= 0) {
                rest = rest.mid(feed + 1);
            }
        }
    }
    if (!QFile::remove(path)) {
        return;
    }
    QFile out(path);
    if (out.open(QIODevice::WriteOnly | QIODevice::Text)) {
        out.write(rest.toUtf8());
    }
}

}  // namespace

FileLogger::FileLogger(QString path, int logFileCount, int maxLogFileSizeMB)
    : path_(std::move(path)),
      count_(logFileCount),
      sizeInMB_(maxLogFileSizeMB),
      // 64 bits: a size setting of 2048 MB or more must not wrap around.
      sizeLimit_(static_cast<qint64>(maxLogFileSizeMB) * bytesPerMB) {
    if (count_ < 1) {
        return;
    }
    if (sizeLimit_ > 0 && fileSize(path_) > sizeLimit_) {
        util::rotateLog(path_, count_, sizeLimit_);
    }
}

QString FileLogger::formatLine(const QDateTime& when, const QString& level, const QString& message,
                               const QString& file, int line) {
    return QStringLiteral("%1 %2 %3 (%4:%5): %6\n")
        .arg(when.toString(QStringLiteral("yyyy/MM/dd")),
             when.toString(QStringLiteral("HH:mm:ss.zzz")),
             level.leftJustified(levelWidth, QLatin1Char(' '), true), QFileInfo(file).fileName(),
             QString::number(line), message);
}

void FileLogger::log_(const QString& level, const QString& message, const QString& file, int line) {
    if (count_ < 1) {
        return;
    }
    // With a single file the log is only cut when a logger is made; while
    // the program runs it grows.
    if (count_ != 1 && sizeLimit_ > 0 && fileSize(path_) > sizeLimit_) {
        util::rotateLog(path_, count_, sizeLimit_);
    }
    QByteArray bytes =
        formatLine(QDateTime::currentDateTime(), level, message, file, line).toUtf8();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0) {
        bytes.truncate(nul);
    }
    QFile out(path_);
    if (out.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        out.write(bytes);
    }
}

namespace util {

void rotateLog(const QString& path, int count, qint64 limit, const QDateTime& now) {
    if (limit <= 0) {
        return;
    }
    const QFileInfo info(path);
    const QString dirPath = info.path();
    const QString base = info.completeBaseName();
    if (count > 1) {
        const QString target = QStringLiteral("%1/%2_%3_%4.log")
                                   .arg(dirPath, base, now.toString(QStringLiteral("yyyyMMdd")),
                                        now.toString(QStringLiteral("HHmmss")));
        // QFile::rename refuses an existing target: the log then stays and
        // a later record tries again.
        QFile::rename(path, target);
    }
    const QDir dir(dirPath);
    const QStringList rotated = dir.entryList(QStringList{QStringLiteral("%1_*_*.log").arg(base)},
                                              QDir::Files | QDir::Writable, QDir::Name);
    const int keep = qMax(0, count - 1);
    for (int i = 0; i < rotated.size() - keep; ++i) {
        QFile::remove(dir.filePath(rotated.at(i)));
    }
    if (count == 1 && fileSize(path) > limit) {
        trimToNewestLines(path, limit);
    }
}

}  // namespace util
}  // namespace pack
}  // namespace logging
