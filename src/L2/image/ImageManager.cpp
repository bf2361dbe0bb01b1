/*
 * Keeps one process-wide store of pictures by category and path, loads them on background pools
 * and answers placeholders for what is missing, unreadable or still loading. A request lists its
 * path with an empty cache entry and queues a load; the load reads the file without the manager
 * lock, stores the picture, sets the ready flag and announces it by condition variable and
 * signals. mutex_ guards the keys, ready flags and load states and is taken again by methods whose
 * callers hold it, so it has to be recursive. readyMutex_ guards just the generation counter that
 * waiting requests watch, and is taken while mutex_ is not held.
 */
#include "image/ImageManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>
#include <chrono>
#include <exception>

#include "cache/CacheManager.h"
#include "cache/ImageCacheable.h"
#include "exception/Assert.h"
#include "image/Image.h"
#include "image/ImageSize.h"
#include "image/LoadImage.h"
#include "logging/LogManager.h"
#include "process/ProcessEngine.h"
#include "util/Memory.h"

namespace image {

namespace {

// Must be spelled as in readWithOpenImageIO, which compares against the same word to decide
// whether to use the file's own colour space.
const QString detect = QStringLiteral("Detect");

QString noCategory(const QString& category) {
    return QStringLiteral("Non existent category '%1' requested from the image manager")
        .arg(category);
}

QString notListed(const QString& category, const QString& path) {
    return QStringLiteral("Image manager category '%1' does not contain image '%2'")
        .arg(category, path);
}

// The QImage is returned by value but shares its pixels with the held version through Qt's
// implicit sharing, so no pixels are copied.
QImage versionOf(const std::shared_ptr<Image>& image, unsigned width) {
    return *image->imageData(width, config::constants::imageCategoryDefault)->image();
}

/// How long a waiting request waits for one load before it gives up and
/// answers the caching placeholder; loads read one file, so this is only
/// reached when something is badly stuck.
constexpr int maxWaitMs = 120000;

}  // namespace

ImageManager::ImageManager() {
    colorSpaces_.insert(config::constants::imageCategoryPreviewer, detect);
    colorSpaces_.insert(config::constants::imageCategoryThumbnailer, detect);
    errorImage_ = ::util::newPtr<Image>(QStringLiteral(":/resources/images/error.png"));
    missingArtworkImage_ =
        ::util::newPtr<Image>(QStringLiteral(":/resources/images/missingArtwork.png"));
    cachingImage_ = ::util::newPtr<Image>(QStringLiteral(":/resources/images/caching.png"));
    cacheName_ = QStringLiteral("ImageManager");
    // The size is taken from the full-size error picture; the two assertions below make it hold
    // for all three placeholders, which is what lets utilityImageSize() answer with one value.
    utilityImageSize_ = errorImage_->imageData()->size();
    const QSize missing = missingArtworkImage_->imageData()->size();
    const QSize caching = cachingImage_->imageData()->size();
    VN_ASSERT(missing == utilityImageSize_,
              QStringLiteral("The error (%1, %2) and missing artwork (%3, %4) images should be the "
                             "same size but aren't")
                  .arg(utilityImageSize_.width())
                  .arg(utilityImageSize_.height())
                  .arg(missing.width())
                  .arg(missing.height()));
    VN_ASSERT(caching == missing,
              QStringLiteral("The missing artwork (%1, %2) and caching (%3, %4) images should be "
                             "the same size but aren't")
                  .arg(missing.width())
                  .arg(missing.height())
                  .arg(caching.width())
                  .arg(caching.height()));
    // The first call of me() may come from a loading thread, and a QObject belongs to the thread
    // that creates it. It is moved to the application's thread here, while the creating thread
    // still owns it; announce() compares against that thread. Without an application object it
    // stays where it was made.
    if (QCoreApplication::instance() &&
        QThread::currentThread() != QCoreApplication::instance()->thread()) {
        moveToThread(QCoreApplication::instance()->thread());
    }
    // Collects the pairs announce() adds from other threads, so that many finished loads can reach
    // the receivers as one signal with a list.
    arrivals_ = std::make_unique<::util::BatchedHandOver<QPair<QString, QString>>>(
        this, [this](Arrivals&& arrivals) { emit imagesLoadedInBackground(arrivals); });
}

ImageManager::~ImageManager() = default;

// The function-local static is built once even when several threads arrive together. Nothing the
// constructor calls may come back to me(), because re-entering the initialisation of such a static
// is undefined.
std::shared_ptr<ImageManager> ImageManager::me() {
    static const std::shared_ptr<ImageManager> instance(new ImageManager());
    return instance;
}

QObject* ImageManager::self() {
    return me().get();
}

// Category A and path /f/x.exr give "A_/f/x.exr". Both places are filled in one pass, so a percent
// sign followed by a digit in the category or path is not taken for a placeholder.
QString ImageManager::cacheKey(const QString& category, const QString& path) {
    return QStringLiteral("%1_%2").arg(category, path);
}

// addImage() queues and clearImageThreadPool() clears by this name, so both have to build it here.
QString ImageManager::poolName(const QString& category) {
    return QStringLiteral("%1_ImageReadPool").arg(category);
}

// Called with mutex_ held. The category is tested first so that the message names the right cause:
// in a const map, operator[] answers an empty value for an unknown category instead of inserting
// it.
void ImageManager::checkListed(const QString& category, const QString& path) const {
    VN_ASSERT(cacheKeys_.contains(category), noCategory(category));
    VN_ASSERT(cacheKeys_[category].contains(path), notListed(category, path));
}

std::shared_ptr<Image> ImageManager::entryImage(const QString& category,
                                                const QString& path) const {
    checkListed(category, path);
    // Uses the stored key, not cacheKey(): a path shared from category A to B is listed in B under
    // A's key. The result is null while the load has not stored its picture yet or after the entry
    // was freed.
    return util::imageFromCache(cacheName_, cacheKeys_[category][path]);
}

// Each pass of the loop makes sure that the path is listed and its load not dropped, then takes
// the picture if its flag is set. Otherwise it answers the caching placeholder at once, or with
// `wait` sleeps until something changes and looks again. The file's existence is tested before any
// lock is taken.
QImage ImageManager::image(const QString& category, const QString& path, unsigned width,
                           bool wait) {
    VN_ASSERT(width != 0, QStringLiteral("Requested image of width 0"));
    const auto manager = me();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        return versionOf(manager->missingArtworkImage_, width);
    }
    QElapsedTimer waited;
    waited.start();
    std::shared_ptr<Image> found;
    QString key;
    while (!found) {
        // Read before the state is examined: a load that finishes between the examination and the
        // wait has already changed the number, so the wait below ends at once instead of missing
        // the notification.
        quint64 generation = 0;
        {
            std::lock_guard<std::mutex> readyLock(manager->readyMutex_);
            generation = manager->readyGeneration_;
        }
        {
            QMutexLocker lock(&manager->mutex_);
            // operator[] creates the category when it is new, which checkListed() relies on
            // further down.
            QMap<QString, QString>& keys = manager->cacheKeys_[category];
            // A path without a recorded load, listed by imagePointer() or shared from another
            // category, counts as done and is not queued again.
            const LoadState load = manager->loads_[category].value(path, LoadState::Done);
            if (!keys.contains(path) || load == LoadState::Dropped) {
                // New, cleared meanwhile, or its queued load was dropped.
                manager->addImage(category, path, width);
            }
            if (manager->readyFlags_[category].value(path)) {
                manager->checkListed(category, path);
                key = keys[path];
                found = util::imageFromCache(manager->cacheName_, key);
                if (!found) {
                    // Ready once, but its entry was freed for another
                    // category: prepare it again.
                    manager->addImage(category, path, width);
                }
            }
            // Giving up does not cancel the load; it stays queued or running, and a later request
            // can find its result.
            if (!found && (!wait || waited.elapsed() > maxWaitMs)) {
                return versionOf(manager->cachingImage_, width);
            }
        }
        if (!found) {
            std::unique_lock<std::mutex> readyLock(manager->readyMutex_);
            // Sleeps without mutex_, which the load needs to store its picture. The 100 ms slices
            // bring the loop back to the time limit above even when nobody notifies.
            manager->readyCondition_.wait_for(readyLock, std::chrono::milliseconds(100), [&] {
                return manager->readyGeneration_ != generation;
            });
        }
    }
    VN_ASSERT(found != nullptr,
              QStringLiteral("Invalid image in cache %1::%2").arg(manager->cacheName_, key));
    // Without waiting (the GUI thread) the version the load read is taken as
    // it stands, keyed by the size the load measured, so that no file is
    // looked at; only a width the load did not read is read here.
    std::shared_ptr<ImageData> data = wait ? nullptr : found->readImageData(width);
    if (!data) {
        data = found->imageData(width, config::constants::imageCategoryDefault);
    }
    VN_ASSERT(data != nullptr, QStringLiteral("Invalid image data in cache %1::%2 for width %3")
                                   .arg(manager->cacheName_, key)
                                   .arg(width));
    const auto picture = data->image();
    VN_ASSERT(picture != nullptr, QStringLiteral("Invalid image in cache %1::%2 for width %3")
                                      .arg(manager->cacheName_, key)
                                      .arg(width));
    return *picture;
}

// An unlisted path that can be read gives a new Image, or the caching placeholder with a load
// queued when `background` is set; `cache` decides whether that result is also stored in the
// entry. A listed path gives what its entry holds. Unreadable files give the error picture and are
// not listed, so a later call tries them again.
std::shared_ptr<Image> ImageManager::imagePointer(const QString& category, const QString& path,
                                                  bool background, bool cache) {
    const auto manager = me();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        return manager->missingArtworkImage_;
    }
    bool listed = false;
    {
        QMutexLocker lock(&manager->mutex_);
        listed = manager->cacheKeys_[category].contains(path);
    }
    // The file is opened without the manager lock, which the GUI thread and
    // the loads take; a path listed meanwhile is simply found below.
    const bool readable = listed || isReadable(path);
    QMutexLocker lock(&manager->mutex_);
    if (!manager->cacheKeys_[category].contains(path)) {
        if (!readable) {
            return manager->errorImage_;
        }
        std::shared_ptr<Image> result;
        if (background) {
            // The load must take mutex_ before it starts reading and again to store its picture.
            // Holding the lock from here on keeps the placeholder stored below from overwriting a
            // finished picture.
            manager->addImage(category, path);
            result = manager->cachingImage_;
        } else {
            result = ::util::newPtr<Image>(path);
        }
        VN_ASSERT(result != nullptr, QStringLiteral("Invalid image produced %2").arg(path));
        if (!cache) {
            return result;
        }
        const QString key = cacheKey(category, path);
        manager->cacheKeys_[category][path] = key;
        cache::CacheManager::addCache(manager->cacheName_, key,
                                      ::util::newPtr<cache::pack::ImageCacheable>(result));
        manager->readyFlags_[category][path] = true;
    }
    std::shared_ptr<Image> found = manager->entryImage(category, path);
    if (!found) {
        // Freed for another category: read it again, now.
        found = ::util::newPtr<Image>(path);
        // imageFromCache() returns a reference, so this assignment replaces the pointer held in
        // the cache entry, and other categories listed under the same key see the new picture too.
        util::imageFromCache(manager->cacheName_, manager->cacheKeys_[category][path]) = found;
    }
    VN_ASSERT(found != nullptr, QStringLiteral("Invalid image in cache %1::%2")
                                    .arg(manager->cacheName_, cacheKey(category, path)));
    return found;
}

// Both tests are needed: imagePointer() sets the flag when it stores the caching placeholder,
// while the load is still queued. The chained value() calls leave the maps unchanged for unknown
// names, where operator[] would insert them.
bool ImageManager::ready(const QString& category, const QString& path) {
    const auto manager = me();
    QMutexLocker lock(&manager->mutex_);
    return manager->readyFlags_.value(category).value(path) &&
           manager->loads_.value(category).value(path, LoadState::Done) == LoadState::Done;
}

// The full-size request, which does not wait for a load. A path unknown to this category is first
// looked for in the others and shared from there, which saves a second load; only when none lists
// it is a load queued.
QImage ImageManager::image(const QString& category, const QString& path) {
    const auto manager = me();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        return *manager->missingArtworkImage_->imageData()->image();
    }
    std::shared_ptr<Image> found;
    {
        QMutexLocker lock(&manager->mutex_);
        // operator[] also creates the category, which shareImageCacheBetweenCategories() asserts
        // to exist.
        if (!manager->cacheKeys_[category].contains(path)) {
            const QString other = manager->findImageInCache(path, category);
            if (other.isEmpty()) {
                manager->addImage(category, path);
                return *manager->cachingImage_->imageData()->image();
            }
            manager->shareImageCacheBetweenCategories(other, category, path);
        }
        found = manager->entryImage(category, path);
        if (!found) {
            return *manager->cachingImage_->imageData()->image();
        }
    }
    // Outside the lock, so that a read started here does not hold up the loads or other requests;
    // `found` keeps the picture alive if its entry is freed meanwhile.
    return *found->imageData()->image();
}

// Lists the path as not ready and queues its load. Calling it for a listed path starts over with
// an empty entry, as image() does for dropped loads and freed pictures.
void ImageManager::addImage(const QString& category, const QString& path, unsigned width) {
    QMutexLocker lock(&mutex_);
    readyFlags_[category][path] = false;
    const QString key = cacheKey(category, path);
    cacheKeys_[category][path] = key;
    auto entry = ::util::newPtr<cache::pack::ImageCacheable>(std::shared_ptr<Image>());
    VN_ASSERT(entry != nullptr,
              QStringLiteral("Invalid image in cache category %1 at path %2").arg(category, path));
    // The empty entry has to exist before the load runs: runLoad() stores through
    // imageFromCache(), which asserts that there is one.
    cache::CacheManager::addCache(cacheName_, key, entry);
    loads_[category][path] = LoadState::Queued;
    process::ProcessEngine::processTask(poolName(category),
                                        new thread::LoadImage(category, path, width));
}

// Runs in three steps: mark the load running, read the file without the lock, then store the
// result under the lock if the path is still wanted. With width 0 no version is read ahead here.
void ImageManager::runLoad(const QString& category, const QString& path, unsigned width) {
    const QString key = cacheKey(category, path);
    {
        QMutexLocker lock(&mutex_);
        // clearImageThreadPool() drops only queued loads, so from here on this one is left to
        // finish.
        loads_[category][path] = LoadState::Running;
    }
    auto loaded = ::util::newPtr<Image>(path, config::constants::imageCategoryDefault);
    if (width > 0) {
        // A failed read is logged and the load still goes on to its end. Leaving here would keep
        // the state at Running, and requests waiting for the path would sleep until their time
        // limit.
        try {
            loaded->imageData(width, config::constants::imageCategoryDefault);
        } catch (const std::exception& error) {
            VN_LOG_ERROR(QStringLiteral("Reading %1 in the background failed: %2")
                             .arg(path, QString::fromLocal8Bit(error.what())));
        }
    }
    bool listed = false;
    {
        // One short hold for the store and the ready flag: the GUI thread
        // takes this lock too, and a load runs at a lower priority.
        QMutexLocker lock(&mutex_);
        // Comparing the key also catches a path that was cleared during the read and then shared
        // from another category: it is listed again, but under that category's key, and this
        // result is not its own.
        listed = cacheKeys_[category].value(path) == key;
        if (listed) {
            util::imageFromCache(cacheName_, key) = loaded;
            readyFlags_[category][path] = true;
        }
        // Set whether or not the picture was stored, so that no finished load is left as running.
        loads_[category][path] = LoadState::Done;
    }
    if (listed) {
        announce(category, path);
    } else {
        // Cleared while it ran: nobody wants it, but waiters re-check.
        std::lock_guard<std::mutex> readyLock(readyMutex_);
        ++readyGeneration_;
        readyCondition_.notify_all();
    }
}

// Sets the flag and wakes the waiters but touches neither the cache entry nor the load state, so
// ready() still answers false while a load of the path is under way.
void ImageManager::doneImage(const QString& category, const QString& path) {
    const auto manager = me();
    {
        QMutexLocker lock(&manager->mutex_);
        manager->readyFlags_[category][path] = true;
    }
    manager->announce(category, path);
}

// Called after mutex_ is released, since directly connected receivers run inside the emit and
// would otherwise hold up every user of the manager.
void ImageManager::announce(const QString& category, const QString& path) {
    {
        std::lock_guard<std::mutex> readyLock(readyMutex_);
        // Changed under readyMutex_, so a waiter cannot test the old number and then fall asleep
        // after the notification has passed.
        ++readyGeneration_;
    }
    readyCondition_.notify_all();
    emit imageLoadedInBackground(category, path);
    // The batched signal is for calls from other threads; on the manager's own thread the single
    // signal above is the only one.
    if (QCoreApplication::instance() && QThread::currentThread() != thread()) {
        arrivals_->add(qMakePair(category, path));
    }
}

// Answers the first other category, in the map's sorted order, that lists the path, or an empty
// string when none does. Being listed does not mean being loaded.
QString ImageManager::findImageInCache(const QString& path, const QString& category) const {
    QMutexLocker lock(&mutex_);
    for (auto it = cacheKeys_.constBegin(); it != cacheKeys_.constEnd(); ++it) {
        if (it.key() != category && it.value().contains(path)) {
            return it.key();
        }
    }
    return {};
}

void ImageManager::shareImageCacheBetweenCategories(const QString& from, const QString& to,
                                                    const QString& path) {
    QMutexLocker lock(&mutex_);
    VN_ASSERT(cacheKeys_.contains(from), noCategory(from));
    VN_ASSERT(cacheKeys_[from].contains(path), notListed(from, path));
    VN_ASSERT(cacheKeys_.contains(to), noCategory(to));
    VN_ASSERT(
        !cacheKeys_[to].contains(path),
        QStringLiteral("Image manager category '%1' already contains image '%2'").arg(to, path));
    VN_ASSERT(readyFlags_.contains(from), noCategory(from));
    VN_ASSERT(readyFlags_[from].contains(path),
              QStringLiteral("Image '%2' in category '%1' is not ready").arg(from, path));
    // Copies the key rather than making a new one, so both categories use one cache entry and the
    // picture is held once.
    cacheKeys_[to][path] = cacheKeys_[from][path];
    readyFlags_[to][path] = readyFlags_[from][path];
}

// An entry whose path another category lists is kept unless `force` is set. With f shared from A
// to B, clearing A finds B and keeps the entry; clearing B afterwards finds no other category and
// frees it. After a forced clearing the other category still lists the path but finds its picture
// gone.
void ImageManager::clearCache(const QString& category, bool force) {
    const auto manager = me();
    {
        QMutexLocker lock(&manager->mutex_);
        QMap<QString, QString>& keys = manager->cacheKeys_[category];
        for (auto it = keys.constBegin(); it != keys.constEnd(); ++it) {
            if (force || manager->findImageInCache(it.key(), category).isEmpty()) {
                cache::CacheManager::free(manager->cacheName_, it.value());
            }
        }
        keys.clear();
        manager->loads_[category].clear();
    }
    std::lock_guard<std::mutex> readyLock(manager->readyMutex_);
    // Wakes requests waiting for a path that was just unlisted; they find it missing and add it
    // again.
    ++manager->readyGeneration_;
    manager->readyCondition_.notify_all();
}

void ImageManager::clearImageThreadPool(const QString& category) {
    const auto manager = me();
    {
        QMutexLocker lock(&manager->mutex_);
        // Emptying the pool and marking its loads happen under one hold of the lock. Otherwise
        // addImage() could queue a load in between, which would be marked dropped although its
        // task is still in the pool.
        process::ProcessEngine::clearTasks(poolName(category));
        QMap<QString, LoadState>& loads = manager->loads_[category];
        for (auto it = loads.begin(); it != loads.end(); ++it) {
            if (it.value() == LoadState::Queued) {
                it.value() = LoadState::Dropped;
            }
        }
    }
    std::lock_guard<std::mutex> readyLock(manager->readyMutex_);
    // A waiting request would otherwise learn of the drop only after its time slice; it finds the
    // load dropped and queues it again.
    ++manager->readyGeneration_;
    manager->readyCondition_.notify_all();
}

// Counts the listed paths, whether or not their pictures are loaded; the category must have been
// used before.
int ImageManager::imageCount(const QString& category) {
    const auto manager = me();
    QMutexLocker lock(&manager->mutex_);
    VN_ASSERT(manager->cacheKeys_.contains(category), noCategory(category));
    return manager->cacheKeys_[category].size();
}

QSize ImageManager::utilityImageSize() {
    // Read without a lock, as the size is set in the constructor and not changed afterwards.
    return me()->utilityImageSize_;
}

// Called while a file is being read, from loading threads too. It has a mutex of its own, so a
// read does not queue behind the users of mutex_. Categories without an entry use the file's own
// colour space.
QString ImageManager::colorSpace(const QString& category) {
    const auto manager = me();
    std::lock_guard<std::mutex> lock(manager->colorSpaceMutex_);
    return manager->colorSpaces_.value(category, detect);
}

// Takes effect for files read from now on; pixels already held are not converted again.
void ImageManager::setColorSpace(const QString& category, const QString& colorSpace) {
    const auto manager = me();
    std::lock_guard<std::mutex> lock(manager->colorSpaceMutex_);
    manager->colorSpaces_.insert(category, colorSpace);
}

namespace util {

// Returns a reference so that callers can replace the stored picture as well as read it. The local
// pointer to the entry ends with this function, so the reference must be used while mutex_ keeps
// the entry from being freed through the manager. A null picture is a valid answer; a missing
// entry or one of another type fails an assertion.
std::shared_ptr<Image>& imageFromCache(const QString& cacheName, const QString& key) {
    const std::shared_ptr<cache::ICacheable> entry = cache::CacheManager::cache(cacheName, key);
    VN_ASSERT(entry != nullptr, QStringLiteral("Image from invalid cache object requested"));
    auto* typed = dynamic_cast<cache::pack::ImageCacheable*>(entry.get());
    VN_ASSERT(typed != nullptr, QStringLiteral("Invalid image requested"));
    return typed->image();
}

}  // namespace util

}  // namespace image
