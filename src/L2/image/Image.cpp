/*
 * Keeps the versions of one image file, made on demand. imageData() with a width turns that width
 * and the file's size into a key and answers from proxies_, or reads the file and stores the
 * result. When the read fails the warning icon is stored instead, and failed_ holds the file's
 * stamp, which decides when to try again. readImageData() only looks up what is there. mutex_
 * guards the maps and the full-size object.
 */
#include "image/Image.h"

#include <cmath>

#include "exception/Assert.h"
#include "image/ImageSize.h"
#include "util/Memory.h"

namespace image {

namespace {
const QString warningIcon = QStringLiteral(":/resources/images/warning.png");

/// The key of a version: its width and the height the file's size gives
/// at that width.
QPair<int, int> versionKeyAt(unsigned width, const QSize& full) {
    return {int(width), full.width() > 0
                            ? int(std::trunc(double(width) / full.width() * full.height()))
                            : int(width)};
}
}  // namespace

Image::Image(const QString& path, const QString& category) : path_(path), category_(category) {}

Image::~Image() {
    free();
}

const QString& Image::placeholderTextKey() {
    static const QString key = QStringLiteral("vornui-placeholder");
    return key;
}

bool Image::isPlaceholder(const QImage& image) {
    return !image.text(placeholderTextKey()).isEmpty();
}

std::shared_ptr<ImageData> Image::imageData(unsigned width, const QString& category) {
    std::lock_guard<std::mutex> lock(mutex_);
    VN_ASSERT(width != 0, QStringLiteral("Image has a negative width"));
    const Key key = versionKeyAt(width, imageSize(path_));
    auto found = proxies_.find(key);
    if (found != proxies_.end()) {
        const auto failedAt = failed_.constFind(key);
        // A version that read well has no entry in failed_ and is returned without checking the
        // stamp, so it stays until free() even if the file changes at the same size.
        if (failedAt == failed_.constEnd() || fileStamp(path_) == failedAt.value()) {
            return found.value();
        }
        // The file changed since it could not be read: try it again.
        proxies_.erase(found);
        failed_.remove(key);
    }
    // The category is not part of the key: a version found above keeps the one it was made with.
    category_ = category;
    auto data = ::util::newPtr<ImageData>(path_, width, category);
    bool failed = false;
    // A width other than the one asked for is how a failed read shows.
    if (data->size().width() != int(width)) {
        failed = true;
        data = ::util::newPtr<ImageData>(warningIcon, width, category);
        const std::shared_ptr<QImage> picture = data->image();
        picture->setText(placeholderTextKey(), QStringLiteral("warning"));
    }
    VN_ASSERT(data->size().width() == int(width), QStringLiteral("Invalid image data requested"));
    proxies_.insert(key, data);
    if (failed) {
        failed_.insert(key, fileStamp(path_));
    }
    return data;
}

std::shared_ptr<ImageData> Image::readImageData(unsigned width) const {
    VN_ASSERT(width != 0, QStringLiteral("Image has a negative width"));
    const std::optional<QSize> full = cachedImageSize(path_);
    if (!full) {
        return {};
    }
    const Key key = versionKeyAt(width, *full);
    std::lock_guard<std::mutex> lock(mutex_);
    return proxies_.value(key);
}

std::shared_ptr<ImageData> Image::imageData() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!fullResolution_) {
        fullResolution_ = ::util::newPtr<ImageData>(path_, category_);
    }
    return fullResolution_;
}

void Image::free() {
    std::lock_guard<std::mutex> lock(mutex_);
    free_();
}

bool Image::freeUnlessReading() {
    // Whoever holds the mutex makes this fail, not just a read, so false means that the caller may
    // try again later.
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
        return false;
    }
    free_();
    return true;
}

qint64 Image::heldBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    qint64 bytes = fullResolution_ ? fullResolution_->heldBytes() : 0;
    for (const auto& data : qAsConst(proxies_)) {
        if (data) {
            bytes += data->heldBytes();
        }
    }
    return bytes;
}

// Expects mutex_ to be held. Callers may still share the data objects, so each is told to free
// itself before the reference is dropped.
void Image::free_() {
    for (const auto& data : qAsConst(proxies_)) {
        if (data) {
            data->free();
        }
    }
    proxies_.clear();
    failed_.clear();
    if (fullResolution_) {
        fullResolution_->free();
        fullResolution_.reset();
    }
}

int Image::versionCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return proxies_.size();
}

void Image::testInvariants(const QString& file, int line) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fullResolution_ && fullResolution_->size().isEmpty()) {
        exception::failInvariant(QStringLiteral("Null full resolution image"), file, line);
    }
    for (auto it = proxies_.constBegin(); it != proxies_.constEnd(); ++it) {
        if (!it.value()) {
            exception::failInvariant(QStringLiteral("Invalid image proxy (%1x%2)")
                                         .arg(it.key().first)
                                         .arg(it.key().second),
                                     file, line);
        }
    }
}

}  // namespace image
