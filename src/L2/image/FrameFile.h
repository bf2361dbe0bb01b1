#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace image {

/// A frame file opened for one bounded read by an image reader. Only a
/// regular file of at most maxFrameFileBytes is opened, without ever
/// waiting in open() (a FIFO or device named like a frame is refused, not
/// waited on). Every read is bounded in bytes (a few times the file's size,
/// so that a decoder seeking back and forth through a damaged file ends)
/// and in time (timeLimit() from the opening), so that one bad or slow file
/// gives up instead of holding a reader thread.
///
/// Reads are thread-safe: positions are passed in, nothing is shared.
class FrameFile {
public:
    ~FrameFile();
    FrameFile(const FrameFile&) = delete;
    FrameFile& operator=(const FrameFile&) = delete;

    /// The opened file, or null with the reason in `why` (left empty when
    /// the file does not exist).
    static std::unique_ptr<FrameFile> open(const QString& path, QString* why = nullptr);

    const QString& path() const { return path_; }
    qint64 size() const { return size_; }

    /// Up to `bytes` from `offset`: the count read, 0 at the end, -1 when
    /// the file fails or the read went over its bounds (see failure()).
    qint64 read(void* data, qint64 bytes, qint64 offset);
    /// Whether the read is past its time; decoders that read through their
    /// own file handle poll this.
    bool timedOut() const;
    /// Why the last read failed; empty when none did.
    QString failure() const;

    /// How long one read may take, for all readers; 15 s by default.
    static std::chrono::milliseconds timeLimit();
    static void setTimeLimit(std::chrono::milliseconds limit);
    /// Called with the file before each of its reads, on the reading thread;
    /// empty by default. Lets tests make a read as slow as a file server can.
    static void setReadHook(std::function<void(const FrameFile&)> hook);

    /// Files larger than this are not read as frames.
    static constexpr qint64 maxFrameFileBytes = qint64(4) << 30;

private:
    FrameFile(int fd, const QString& path, qint64 size);
    void fail(const QString& why);

    int fd_;
    QString path_;
    qint64 size_;
    qint64 budget_;
    qint64 limitMs_;
    QElapsedTimer clock_;
    mutable std::mutex mutex_;
    qint64 spent_ = 0;
    QString failure_;
};

}  // namespace image
