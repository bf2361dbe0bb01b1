#pragma once

#include <QImage>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QSize>
#include <QString>
#include <QVector>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "util/BatchedHandOver.h"

namespace image {

class Image;

/// The process-wide source of images for the viewers. A viewer asks by
/// category (its own name: "Thumbnailer", "Previewer", "FrameList") and
/// width, and is answered at once: the file at that width when it is ready,
/// else a placeholder ("caching" while it is prepared in the background,
/// "missing artwork" for a file that does not exist, "error" for one no
/// reader can open). Prepared files live as images in entries of the cache
/// registry under "ImageManager", one per category and path; a viewer drops
/// its category's entries at once with clearCache().
///
/// Background loads run one task per file on the process engine's pool
/// "<category>_ImageReadPool"; a load creates the file's image object and
/// reads the width it was asked for, so that viewers on the GUI thread find
/// the pixels ready. imageLoadedInBackground() announces it at once, on the
/// thread that ran it; for the GUI thread, imagesLoadedInBackground() hands
/// over the loads the pools finished since its last delivery in one queued
/// call (a signal queued per file would have a pool's decoders take the GUI
/// thread's event-queue lock once per file, and flood its queue).
///
/// Also keeps the colour space in which each category's files are read.
///
/// Locks, always taken in this order: the manager lock (recursive), the
/// cache registry's, an image's, a data object's, then the colour-space
/// lock or the size table's. The manager lock and the size table's are
/// never held while a file is opened, so that the GUI thread, which takes
/// them, never waits on a read of a lower-priority load; an image's is held
/// over its read, so that a width is read once.
class ImageManager : public QObject {
    Q_OBJECT
public:
    ~ImageManager() override;

    static std::shared_ptr<ImageManager> me();
    static QObject* self();

    /// The file at `width`, or a placeholder at that width. With `wait` the
    /// caller (never the GUI thread) blocks until the background load has
    /// run; a load that was dropped meanwhile is queued again. Without, a
    /// ready file's version is the one its load read, found by the size the
    /// load measured, without looking at the file again.
    static QImage image(const QString& category, const QString& path, unsigned width, bool wait);
    /// The file's image object, or a placeholder object (see the class
    /// comment); `background` queues the load and answers the caching image,
    /// `cache` keeps the object in the category.
    static std::shared_ptr<Image> imagePointer(const QString& category, const QString& path,
                                               bool background, bool cache);
    /// The file at full size, or a placeholder at full size.
    static QImage image(const QString& category, const QString& path);
    /// True when the category holds the file's own picture, which image()
    /// answers with, and no load of it is running (none will be announced).
    static bool ready(const QString& category, const QString& path);

    /// Registers the path and queues its load; a width above 0 is read by
    /// the load too.
    void addImage(const QString& category, const QString& path, unsigned width = 0);
    /// Marks the path ready and emits imageLoadedInBackground().
    static void doneImage(const QString& category, const QString& path);
    /// Another category that lists the path, or an empty text.
    QString findImageInCache(const QString& path, const QString& category) const;
    /// Category `to` uses the entry of category `from` for the path.
    void shareImageCacheBetweenCategories(const QString& from, const QString& to,
                                          const QString& path);

    /// Frees the category's entries (those another category also lists only
    /// with `force`) and forgets its paths.
    static void clearCache(const QString& category, bool force);
    /// Drops the category's loads that have not started.
    static void clearImageThreadPool(const QString& category);
    /// Number of paths the category lists; an unknown category is a failed
    /// assertion.
    static int imageCount(const QString& category);
    /// Full size of the placeholder images.
    static QSize utilityImageSize();

    /// The colour space of a category's files ("Detect" unless set).
    static QString colorSpace(const QString& category);
    static void setColorSpace(const QString& category, const QString& colorSpace);

    /// Cache-registry key of a path's entry: "<category>_<path>".
    static QString cacheKey(const QString& category, const QString& path);
    /// Name of the process engine's pool of a category's loads.
    static QString poolName(const QString& category);

    /// Runs a load (the pool task's body): makes the image, stores it into
    /// the entry, reads `width` when above 0 and announces it.
    void runLoad(const QString& category, const QString& path, unsigned width);

    /// (category, path) of finished loads.
    using Arrivals = QVector<QPair<QString, QString>>;

signals:
    /// A load finished (or doneImage() was called), on that thread.
    void imageLoadedInBackground(const QString& category, const QString& filename);
    /// On the manager's (the GUI) thread: the loads finished on other threads
    /// since the last delivery, in the order they finished; at most one
    /// delivery is queued at a time. What finishes on the manager's own
    /// thread is announced by imageLoadedInBackground() alone.
    void imagesLoadedInBackground(const image::ImageManager::Arrivals& arrivals);

private:
    ImageManager();

    enum class LoadState { Queued, Running, Dropped, Done };

    /// Wakes the waiting requests, emits imageLoadedInBackground() and, off
    /// the manager's thread, adds the load to the next batch; with no lock
    /// held.
    void announce(const QString& category, const QString& path);
    /// The image field of the entry (held under the manager lock).
    std::shared_ptr<Image> entryImage(const QString& category, const QString& path) const;
    void checkListed(const QString& category, const QString& path) const;

    // Manager lock: cache keys, ready flags, load states, entries' images.
    mutable QRecursiveMutex mutex_;
    QMap<QString, QMap<QString, QString>> cacheKeys_;
    QMap<QString, QMap<QString, bool>> readyFlags_;
    QMap<QString, QMap<QString, LoadState>> loads_;
    std::shared_ptr<Image> errorImage_;
    std::shared_ptr<Image> missingArtworkImage_;
    std::shared_ptr<Image> cachingImage_;
    QString cacheName_;
    QSize utilityImageSize_;

    // Woken whenever a load finishes or is dropped; waiters re-check under
    // the manager lock. Only ever taken without the manager lock held.
    std::mutex readyMutex_;
    std::condition_variable readyCondition_;
    quint64 readyGeneration_ = 0;

    // Colour-space lock: the innermost lock of the image code.
    mutable std::mutex colorSpaceMutex_;
    QMap<QString, QString> colorSpaces_;

    /// Loads finished on the pools, on their way to the manager's thread.
    std::unique_ptr<::util::BatchedHandOver<QPair<QString, QString>>> arrivals_;
};

namespace util {

/// The image field of the manager's entry under (cacheName, key); a missing
/// or foreign entry is a failed assertion. Callers hold the manager lock.
std::shared_ptr<Image>& imageFromCache(const QString& cacheName, const QString& key);

}  // namespace util

}  // namespace image
