#pragma once

#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "cache/LoneCache.h"
#include "image/FileStamp.h"

namespace image {

/// The measured size of one path: a lone cache named "ImageSize:<path>"
/// that never frees itself, together with the stamp the file had when it
/// was measured, so that a file rendered again (or created after it was
/// first asked for) is measured again. A record does not change once made;
/// a new state of the file gets a new record.
class ImageSizeCache {
public:
    /// Measures the path now, which opens the file: make records without
    /// holding a lock another thread may wait on. `stamp` is the file's
    /// stamp taken before the measurement.
    ImageSizeCache(const QString& path, const FileStamp& stamp);

    const FileStamp& stamp() const { return stamp_; }
    QSize size() const;

private:
    FileStamp stamp_;
    std::shared_ptr<cache::LoneCache<QSize>> value_;
};

/// Pixel size of an image file (or resource) from its header, without
/// reading pixels: Qt's reader first (on Linux, and for resources
/// elsewhere), then OpenImageIO; 1 x 1 for a file neither can open.
/// Measured once per state of the file and kept for the run. The file is
/// looked at and read outside the size table's lock, which guards only the
/// look-up and the store: two threads meeting a new file may both measure
/// it, and no caller waits for another's read.
QSize imageSize(const QString& path);

/// The size imageSize() last measured for the path, without looking at
/// the file; empty when it was never measured. For the GUI thread, which
/// takes the size a background load measured rather than open a file.
std::optional<QSize> cachedImageSize(const QString& path);

/// One measurement, uncached.
QSize measureImageSize(const QString& path);

/// Whether Qt's reader or OpenImageIO can read the file as an image (a
/// header of at least 1 x 1 pixels with at least one channel).
bool isReadable(const QString& path);

/// Whether Qt's reader is asked first for this path: always on Linux,
/// elsewhere only for Qt resources.
bool qtReadsFirst(const QString& path);

/// Called with the path before each header read of measureImageSize() and
/// isReadable(), on the reading thread; empty by default. Lets tests make a
/// read as slow as a file server can.
void setHeaderReadHook(std::function<void(const QString&)> hook);

/// Upper bound of the pixels of an image the readers accept; a header that
/// announces more is treated as unreadable rather than allocated.
constexpr qint64 maxImagePixels = qint64(1) << 27;

}  // namespace image
