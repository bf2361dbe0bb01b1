#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <memory>
#include <mutex>

#include "config/Constants.h"

namespace image {

/// One image file held in memory at one width. Reading at a width tries
/// Qt's reader first, decoding directly at that width where the format
/// allows; what Qt cannot read goes through OpenImageIO, is converted from
/// the category's colour space (or the file's own) to sRGB and copied into
/// an 8-bit RGB image of that width. Without a width the file is read at
/// full size by Qt.
///
/// Every operation guards the pixel pointer with the object's own mutex, so
/// a data object may be shared between threads; the QImage handed out
/// shares its pixels and outlives free().
class ImageData {
public:
    ImageData();
    ImageData(const QString& path, const QString& category);
    ImageData(const QString& path, unsigned width, const QString& category);
    virtual ~ImageData();

    ImageData(const ImageData&) = delete;
    ImageData& operator=(const ImageData&) = delete;

    /// Reads the file at full size with Qt (format guessed).
    void readImage();
    /// readImage() when there are no pixels or only a null image.
    void prepare();
    /// prepare(), then the pixels.
    std::shared_ptr<QImage> image();
    /// prepare(), then the size (0 x 0 for a null image).
    QSize size();
    /// Drops the pixels; the next image() or size() reads the full file.
    void free();
    /// Bytes of the pixels held now (0 without); reads nothing.
    qint64 heldBytes() const;
    /// A new data object with this image scaled to exactly `size` (fast,
    /// aspect ratio ignored) and this path; category "Default".
    std::shared_ptr<ImageData> resize(const QSize& size) const;

    QString path() const { return path_; }
    QString category() const { return category_; }

    void testInvariants(const QString& file, int line) const;

private:
    void readImage_();
    void prepare_();
    void readScaled(unsigned width);

    mutable std::mutex mutex_;
    std::shared_ptr<QImage> image_;
    QString path_;
    QString category_ = config::constants::imageCategoryDefault;
};

namespace util {

/// What the frame viewers (Thumbnails, Preview) show around a frame and
/// under its transparent parts: a frame with alpha is read over it.
QColor viewBackground();

/// The file read at `width` through OpenImageIO with the colour conversion
/// of `colorSpace` ("Detect": the file's own "oiio:ColorSpace"). A null
/// image when the file cannot be read, is damaged or announces more pixels
/// than the readers accept; such failures are logged.
QImage readWithOpenImageIO(const QString& path, unsigned width, const QString& colorSpace);

}  // namespace util

}  // namespace image
