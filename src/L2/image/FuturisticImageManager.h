#pragma once

#include <QFuture>
#include <QImage>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>
#include <memory>

class QThreadPool;

namespace image {

/// The pictures of the frame list's thumbnail column, without ever making
/// the GUI thread wait for a file. read() answers at once with a future of
/// the file's 200-pixel-wide version; the file is read on a pool of five
/// threads of this class, each path at most once at a time, and the
/// finished picture is kept by path, so that later requests get a future
/// that is finished already.
///
/// A picture that only stands in for a file that could not be read (the
/// warning icon) is handed to the callers of that read but not kept: the
/// next read of the path tries the file again, so a frame rendered later
/// shows up.
///
/// Every entry point runs on the GUI thread; the maps are GUI-thread state.
class FuturisticImageManager : public QObject {
    Q_OBJECT
public:
    explicit FuturisticImageManager(QObject* parent = nullptr);
    ~FuturisticImageManager() override;

    static std::shared_ptr<FuturisticImageManager> me();

    /// The width-200 picture of the file.
    static QFuture<QImage> read(const QString& path);
    /// That picture scaled to exactly `size` (not kept).
    static QFuture<QImage> readScaled(const QString& path, const QSize& size);
    /// Whether the finished picture of the path is kept.
    static bool isCached(const QString& path);
    /// The kept picture, or a null image.
    static QImage readCached(const QString& path);
    /// Returns when no read is in flight, processing the calling thread's
    /// events meanwhile (without holding the lock, so that a repaint that
    /// reads can run).
    static void flush();
    /// flush(), then forgets every kept picture.
    static void clear();

    /// Number of reads in flight (for tests and statistics).
    static int pendingCount();
    /// Number of read tasks started since the program began.
    static int startedReads();

    /// Width of every picture read.
    static constexpr unsigned thumbnailWidth = 200;

private:
    QFuture<QImage> read_(const QString& path);
    QFuture<QImage> readScaled_(const QString& path, const QSize& size);
    bool isCached_(const QString& path) const;
    QImage readCached_(const QString& path) const;
    void landed(const QString& path, const QFuture<QImage>& future);

    static QMutex flushMutex_;

    QMap<QString, QImage> cache_;
    QMap<QString, QFuture<QImage>> pending_;
    int startedReads_ = 0;
};

}  // namespace image
