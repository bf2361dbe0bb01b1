#pragma once

#include <QSize>
#include <QString>
#include <memory>

#include "cache/LoneCache.h"
#include "image/FileStamp.h"

namespace image {

/// The measured size of one path: a lone cache named "ImageSize:<path>"
/// that never frees itself, together with the stamp of the file it was
/// measured on, so that a file rendered again (or created after it was
/// first asked for) is measured again.
class ImageSizeCache {
public:
    explicit ImageSizeCache(const QString& path);

    /// The size; measures again when the file's stamp changed.
    QSize size();

private:
    QString path_;
    FileStamp stamp_;
    std::shared_ptr<cache::LoneCache<QSize>> value_;
};

/// Pixel size of an image file (or resource) from its header, without
/// reading pixels: Qt's reader first (on Linux, and for resources
/// elsewhere), then OpenImageIO; 1 x 1 for a file neither can open.
/// Measured once per state of the file and kept for the run.
QSize imageSize(const QString& path);

/// One measurement, uncached.
QSize measureImageSize(const QString& path);

/// Whether Qt's reader or OpenImageIO can read the file as an image (a
/// header of at least 1 x 1 pixels with at least one channel).
bool isReadable(const QString& path);

/// Whether Qt's reader is asked first for this path: always on Linux,
/// elsewhere only for Qt resources.
bool qtReadsFirst(const QString& path);

/// Upper bound of the pixels of an image the readers accept; a header that
/// announces more is treated as unreadable rather than allocated.
constexpr qint64 maxImagePixels = qint64(1) << 27;

}  // namespace image
