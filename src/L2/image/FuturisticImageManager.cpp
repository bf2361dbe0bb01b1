/*
 * Reads thumbnails off the GUI thread and keeps them by path. A request is answered from cache_,
 * else from the read in flight in pending_, else by a new task on the read pool. When the task
 * ends, landed() runs in the GUI event loop, puts a good picture into cache_ and takes the path
 * out of pending_. Both maps therefore depend on a running event loop: without one, finished reads
 * stay pending.
 */
#include "image/FuturisticImageManager.h"

#include <asyncfuture.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutexLocker>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>
#include <exception>

#include "config/Constants.h"
#include "image/Image.h"
#include "image/ImageData.h"
#include "image/ReaderPriority.h"
#include "logging/LogManager.h"
#include "util/Memory.h"

namespace image {

// Not recursive, so it must not be held while events are processed: a repaint that calls read_()
// there would lock it a second time and hang.
QMutex FuturisticImageManager::flushMutex_;

namespace {

QThreadPool* readPool() {
    static const std::shared_ptr<QThreadPool> pool = [] {
        auto made = std::make_shared<QThreadPool>();
        made->setMaxThreadCount(5);
        made->setExpiryTimeout(60000);
        return made;
    }();
    return pool.get();
}

QImage readThumbnail(const QString& path) {
    lowerReaderThreadPriority();
    Image picture(path, config::constants::imageCategoryDefault);
    const auto data = picture.imageData(FuturisticImageManager::thumbnailWidth,
                                        config::constants::imageCategoryDefault);
    // Copied out by value, because the local Image frees its versions when it goes out of scope
    // here.
    return *data->image();
}

}  // namespace

FuturisticImageManager::FuturisticImageManager(QObject* parent) : QObject(parent) {}

FuturisticImageManager::~FuturisticImageManager() = default;

std::shared_ptr<FuturisticImageManager> FuturisticImageManager::me() {
    static const std::shared_ptr<FuturisticImageManager> me_ =
        ::util::newPtr<FuturisticImageManager>(nullptr);
    return me_;
}

QFuture<QImage> FuturisticImageManager::read(const QString& path) {
    return me()->read_(path);
}

QFuture<QImage> FuturisticImageManager::readScaled(const QString& path, const QSize& size) {
    return me()->readScaled_(path, size);
}

bool FuturisticImageManager::isCached(const QString& path) {
    return me()->isCached_(path);
}

QImage FuturisticImageManager::readCached(const QString& path) {
    return me()->readCached_(path);
}

int FuturisticImageManager::pendingCount() {
    return me()->pending_.size();
}

int FuturisticImageManager::startedReads() {
    return me()->startedReads_;
}

QFuture<QImage> FuturisticImageManager::read_(const QString& path) {
    QThreadPool* pool = readPool();
    QMutexLocker lock(&flushMutex_);
    const auto cached = cache_.constFind(path);
    if (cached != cache_.constEnd()) {
        // A kept picture is wrapped in a future that is finished already, so callers need not tell
        // the cases apart.
        auto done = AsyncFuture::deferred<QImage>();
        done.complete(cached.value());
        return done.future();
    }
    const auto inFlight = pending_.constFind(path);
    if (inFlight != pending_.constEnd()) {
        return inFlight.value();
    }
    QFuture<QImage> task = QtConcurrent::run(pool, readThumbnail, path);
    ++startedReads_;
    // landed() is delivered through the event loop, so the insert below is done before it looks
    // the path up.
    AsyncFuture::observe(task).context(QCoreApplication::instance(),
                                       [this, path, task]() { landed(path, task); });
    pending_.insert(path, task);
    return task;
}

void FuturisticImageManager::landed(const QString& path, const QFuture<QImage>& future) {
    // Runs from the GUI event loop; a flush may be waiting there, without
    // the lock, so none is taken here.
    const auto inFlight = pending_.constFind(path);
    // Only the read that pending_ still names may change the maps; the result of any other is
    // dropped, though its failure is still logged.
    const bool current = inFlight != pending_.constEnd() && inFlight.value() == future;
    try {
        const QImage picture = future.result();
        if (current && !Image::isPlaceholder(picture)) {
            cache_.insert(path, picture);
        }
    } catch (const std::exception& error) {
        VN_LOG_ERROR(QStringLiteral("Reading the thumbnail of %1 failed: %2")
                         .arg(path, QString::fromLocal8Bit(error.what())));
    } catch (...) {
        VN_LOG_ERROR(QStringLiteral("Reading the thumbnail of %1 failed").arg(path));
    }
    // A failed read is forgotten, so that the next request tries again.
    if (current) {
        pending_.remove(path);
    }
}

// Chains onto read(), so scaled requests use and fill the same cache. The scaling runs on the
// global pool, which leaves the read threads to the files. After a failed read the picture stays
// null, and scaling it gives a null image instead of an exception.
QFuture<QImage> FuturisticImageManager::readScaled_(const QString& path, const QSize& size) {
    const QFuture<QImage> full = read(path);
    return AsyncFuture::observe(full)
        .context(this,
                 [full, size]() {
                     QImage picture;
                     try {
                         picture = full.result();
                     } catch (...) {
                         // Reported by the read's own continuation.
                     }
                     return QtConcurrent::run(QThreadPool::globalInstance(), [picture, size]() {
                         return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
                     });
                 })
        .future();
}

bool FuturisticImageManager::isCached_(const QString& path) const {
    return cache_.contains(path);
}

QImage FuturisticImageManager::readCached_(const QString& path) const {
    return cache_.value(path);
}

// The entries of pending_ are removed by landed() from within loop.exec(), so the wait ends only
// on the thread whose event loop delivers it.
void FuturisticImageManager::flush() {
    const auto manager = me();
    for (;;) {
        {
            QMutexLocker lock(&flushMutex_);
            if (manager->pending_.isEmpty()) {
                return;
            }
        }
        // Wait for the next event (a landed read among them), at most 10 ms,
        // then look again; reads that these events cause run normally.
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void FuturisticImageManager::clear() {
    // Without this wait, a read landing later would put its picture back into the emptied cache.
    flush();
    me()->cache_.clear();
}

}  // namespace image
