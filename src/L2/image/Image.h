#pragma once

#include <QMap>
#include <QPair>
#include <QSize>
#include <QString>
#include <memory>
#include <mutex>

#include "config/Constants.h"
#include "image/FileStamp.h"
#include "image/ImageData.h"

namespace image {

/// One image file with the versions of it asked for so far: one data object
/// per width (keyed by width and the height the file's size gives at that
/// width) and, on request, the file at full size. A width that was asked
/// before returns the same data object, so a frame is read once per width.
///
/// A file that cannot be read at a width is represented by the warning icon
/// at that width, so callers always get the width they asked for. Such a
/// stand-in is not kept for good: once the file changes (is rendered,
/// finished or replaced) the next request reads it again.
///
/// Every operation holds the image's own mutex, the read included, so two
/// threads asking for the same new width read the file once.
class Image {
public:
    explicit Image(const QString& path,
                   const QString& category = config::constants::imageCategoryDefault);
    virtual ~Image();

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    QString path() const { return path_; }

    /// The version `width` pixels wide, read when missing; width 0 is a
    /// failed assertion.
    std::shared_ptr<ImageData> imageData(unsigned width, const QString& category);
    /// The version `width` pixels wide that was read already for the size
    /// last measured of the file, or null; width 0 is a failed assertion.
    /// Opens no file: what the GUI thread asks for a picture a background
    /// load has prepared (the load read it before it shared the image).
    std::shared_ptr<ImageData> readImageData(unsigned width) const;
    /// The file at full size (read by Qt on the first call).
    std::shared_ptr<ImageData> imageData();
    /// Drops every version and the full-size object.
    void free();
    /// free(), unless a read of this image runs now (on another thread):
    /// false then, and nothing is dropped. For the GUI thread, which must
    /// not wait for a read.
    bool freeUnlessReading();
    /// Bytes of the pixels the versions and the full-size object hold now;
    /// reads nothing.
    qint64 heldBytes() const;

    /// Number of versions held (for tests and statistics).
    int versionCount() const;

    void testInvariants(const QString& file, int line) const;

    /// The text key by which a picture made from the warning icon (a file
    /// that could not be read) is told apart from a real frame.
    static const QString& placeholderTextKey();
    static bool isPlaceholder(const QImage& image);

private:
    using Key = QPair<int, int>;

    void free_();

    mutable std::mutex mutex_;
    QMap<Key, std::shared_ptr<ImageData>> proxies_;
    /// The stamp of the file when the version under a key failed to read.
    QMap<Key, FileStamp> failed_;
    QString path_;
    QString category_;
    std::shared_ptr<ImageData> fullResolution_;
};

}  // namespace image
