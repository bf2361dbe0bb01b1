#include "image/ImageData.h"

#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>

#include <QColor>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <vector>

#include "exception/Assert.h"
#include "image/ColorSpaces.h"
#include "image/FrameFile.h"
#include "image/FrameReaders.h"
#include "image/ImageManager.h"
#include "image/ImageResources.h"
#include "image/ImageSize.h"
#include "logging/LogManager.h"
#include "util/Memory.h"

namespace image {

namespace {

std::atomic<bool> warnedUnsupportedColorSpace{false};

/// The colour-space names joined for the warning text.
const QString& joinedColorSpaceNames() {
    static const QString joined = util::buildColorSpaceNames().join(QStringLiteral("\n\t\t"));
    return joined;
}

/// Whether pixels in the colour space `name` are converted to sRGB: the
/// configuration knows the name and it is not sRGB itself. An unknown name
/// is reported once per process.
bool convertsFrom(const QString& name, const QString& path) {
    const QStringList& names = util::buildColorSpaceNames();
    if (!names.contains(name, Qt::CaseInsensitive)) {
        if (!name.isEmpty() && !warnedUnsupportedColorSpace.exchange(true)) {
            VN_LOG_WARNING(QStringLiteral("Color space '%1' not supported by OCIO, skipped color "
                                          "conversion of %2")
                               .arg(name, path));
            VN_LOG_WARNING(QStringLiteral("\tColor spaces supported by OCIO are:\n\t\t%1")
                               .arg(joinedColorSpaceNames()));
        }
        return false;
    }
    return name != QLatin1String("sRGB");
}

/// The processor between two spaces of the configuration, or null.
OIIO::ColorProcessorHandle processorBetween(const QString& from, const QString& to) {
    OIIO::ColorConfig& config = util::defaultColorConfig();
    OIIO::ColorProcessorHandle processor = config.createColorProcessor(
        from.toStdString(), to.toStdString(), OIIO::string_view(), OIIO::string_view());
    if (!processor) {
        (void)config.geterror();
    }
    return processor;
}

void convertToSrgb(OIIO::ImageBuf& buffer, const OIIO::ColorProcessorHandle& processor) {
    if (!processor) {
        return;
    }
    // The buffer holds colour only (its alpha went into the compositing
    // over the background): a fourth channel that is no alpha, a depth, is
    // not divided out either.
    OIIO::ImageBuf converted;
    if (OIIO::ImageBufAlgo::colorconvert(converted, buffer, processor.get(), false)) {
        buffer = std::move(converted);
    }
}

/// The viewers' background in the frame's own colour space (the processor
/// from sRGB to it; none: the frame is shown as its values stand).
std::array<float, 3> backgroundIn(const OIIO::ColorProcessorHandle& fromSrgb) {
    const QColor shown = util::viewBackground();
    std::array<float, 3> value{float(shown.redF()), float(shown.greenF()), float(shown.blueF())};
    if (fromSrgb) {
        fromSrgb->apply(value.data());
    }
    return value;
}

/// The last part of a channel's name, after its layer ("beauty.RY": "RY").
std::string channelPart(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

/// Where a channel's colour goes by its name (its last part after a dot,
/// as in "beauty.R"): 0, 1, 2 for red, green and blue, -1 for any other.
int colourSlot(const std::string& name) {
    const std::string last = channelPart(name);
    if (last == "R" || last == "r" || last == "red") {
        return 0;
    }
    if (last == "G" || last == "g" || last == "green") {
        return 1;
    }
    if (last == "B" || last == "b" || last == "blue") {
        return 2;
    }
    return -1;
}

/// Makes each pixel of `result`, a picture of the buffer's size with
/// channels of its own, from the buffer's pixel at the same place, a row at
/// a time as floats.
template <typename Make>
void mapPixels(const OIIO::ImageBuf& buffer, OIIO::ImageBuf& result, Make make) {
    const OIIO::ImageSpec& from = buffer.spec();
    const OIIO::ImageSpec& to = result.spec();
    std::vector<float> in(size_t(from.width) * from.nchannels);
    std::vector<float> out(size_t(to.width) * to.nchannels);
    for (int row = 0; row < from.height; ++row) {
        buffer.get_pixels(OIIO::ROI(from.x, from.x + from.width, from.y + row, from.y + row + 1, 0,
                                    1, 0, from.nchannels),
                          OIIO::TypeDesc::FLOAT, in.data());
        for (int x = 0; x < from.width; ++x) {
            make(&in[size_t(x) * from.nchannels], &out[size_t(x) * to.nchannels]);
        }
        result.set_pixels(
            OIIO::ROI(to.x, to.x + to.width, to.y + row, to.y + row + 1, 0, 1, 0, to.nchannels),
            OIIO::TypeDesc::FLOAT, out.data());
    }
}

double determinant(const std::array<std::array<double, 3>, 3>& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

/// How much red, green and blue make of the luminance, for the primaries
/// and white point of the file's "chromaticities" (red, green, blue and
/// white x, y), else those of Rec. 709 with D65, which OpenEXR takes when a
/// file names none: the luminance row of the primaries' matrix to XYZ.
std::array<float, 3> luminanceWeights(const OIIO::ImageSpec& header) {
    const std::array<float, 3> rec709{0.212639f, 0.715169f, 0.072192f};
    float c[8] = {};
    if (!header.getattribute("chromaticities", OIIO::TypeDesc(OIIO::TypeDesc::FLOAT, 8), c)) {
        return rec709;
    }
    // The primaries' XYZ at luminance 1 are the columns; scaled by the
    // weights they add up to the white's XYZ at luminance 1.
    std::array<std::array<double, 3>, 3> primaries{};
    for (int i = 0; i < 3; ++i) {
        const double x = c[2 * i];
        const double y = c[2 * i + 1];
        if (!(y > 0)) {
            return rec709;
        }
        primaries[0][size_t(i)] = x / y;
        primaries[1][size_t(i)] = 1;
        primaries[2][size_t(i)] = (1 - x - y) / y;
    }
    if (!(c[7] > 0)) {
        return rec709;
    }
    const std::array<double, 3> white{c[6] / c[7], 1, (1 - c[6] - c[7]) / c[7]};
    const double d = determinant(primaries);
    if (!std::isfinite(d) || std::abs(d) < 1e-9) {
        return rec709;
    }
    std::array<float, 3> weights{};
    for (size_t i = 0; i < 3; ++i) {
        auto replaced = primaries;
        for (size_t row = 0; row < 3; ++row) {
            replaced[row][i] = white[row];
        }
        weights[i] = float(determinant(replaced) / d);
        if (!std::isfinite(weights[i])) {
            return rec709;
        }
    }
    if (!(weights[1] > 0)) {
        return rec709;
    }
    return weights;
}

/// A luminance-chroma frame (OpenEXR's "Y", "RY" and "BY" channels, with
/// RY = (R - Y) / Y and BY = (B - Y) / Y) as red, green and blue, its alpha
/// kept as the fourth channel. Taken as they stand the three showed as red,
/// green and blue: a grey frame came out red and blue of no meaning.
void luminanceChromaToRgb(OIIO::ImageBuf& buffer, int& alpha, const std::array<float, 3>& weights) {
    const OIIO::ImageSpec& header = buffer.spec();
    int luminance = -1;
    int redChroma = -1;
    int blueChroma = -1;
    for (int c = 0; c < header.nchannels; ++c) {
        const std::string part = channelPart(header.channelnames[size_t(c)]);
        if (c == alpha) {
            continue;
        }
        if (part == "Y") {
            luminance = c;
        } else if (part == "RY") {
            redChroma = c;
        } else if (part == "BY") {
            blueChroma = c;
        }
    }
    if (luminance < 0 || redChroma < 0 || blueChroma < 0) {
        return;
    }
    const int outChannels = alpha >= 0 ? 4 : 3;
    OIIO::ImageSpec rgbHeader(header.width, header.height, outChannels, OIIO::TypeDesc::FLOAT);
    rgbHeader.x = header.x;
    rgbHeader.y = header.y;
    rgbHeader.channelnames = {"R", "G", "B"};
    if (alpha >= 0) {
        rgbHeader.channelnames.push_back("A");
        rgbHeader.alpha_channel = 3;
    }
    OIIO::ImageBuf result(rgbHeader);
    mapPixels(buffer, result, [&](const float* pixel, float* target) {
        const float lum = pixel[luminance];
        const float ry = pixel[redChroma];
        const float by = pixel[blueChroma];
        if (ry == 0 && by == 0) {
            // Grey: exactly the luminance, without rounding.
            target[0] = target[1] = target[2] = lum;
        } else {
            const float r = (ry + 1) * lum;
            const float b = (by + 1) * lum;
            target[0] = r;
            target[1] = (lum - r * weights[0] - b * weights[2]) / weights[1];
            target[2] = b;
        }
        if (alpha >= 0) {
            target[3] = pixel[alpha];
        }
    });
    buffer = std::move(result);
    if (alpha >= 0) {
        alpha = 3;
    }
}

/// What the frame's channels show, ready for the conversion to sRGB: one
/// grey channel or red, green and blue.
///
/// With alpha, as a compositor shows a frame: its colour, premultiplied as
/// rendered, plus (1 - alpha) times the background, in the frame's own
/// (linear) space, before the conversion; the alpha channel is dropped.
/// Un-premultiplying, converting and premultiplying again instead
/// composited over black after the conversion: a half-covered mid grey
/// showed as 59 instead of the 86 a compositor shows, and colour under no
/// coverage (a glow) went black. A coverage that is no number counts as
/// full.
///
/// Two colour channels named as colours ("R" and "G") keep their places,
/// the third colour 0: taken for grey and alpha, such a frame showed its
/// red as a grey picture.
void keepColour(OIIO::ImageBuf& buffer, int alpha, const std::array<float, 3>& background) {
    const OIIO::ImageSpec& header = buffer.spec();
    const int channels = header.nchannels;
    std::vector<int> colour;
    for (int c = 0; c < channels && colour.size() < 3; ++c) {
        if (c != alpha) {
            colour.push_back(c);
        }
    }
    // The output channel each colour channel goes to; -1: none.
    std::vector<int> place(colour.size());
    int outChannels = colour.size() >= 3 ? 3 : 1;
    if (colour.size() == 2) {
        const int first = colourSlot(header.channelnames[size_t(colour[0])]);
        const int second = colourSlot(header.channelnames[size_t(colour[1])]);
        if (first >= 0 && second >= 0 && first != second) {
            outChannels = 3;
            place = {first, second};
        } else {
            place = {0, -1};  // grey: the first
        }
    } else {
        for (size_t c = 0; c < colour.size(); ++c) {
            place[c] = int(c);
        }
    }
    if (alpha < 0 && int(colour.size()) == outChannels && channels == outChannels) {
        return;  // nothing to place or composite
    }
    OIIO::ImageBuf result(OIIO::ImageSpec(header.width, header.height, outChannels, header.format));
    mapPixels(buffer, result, [&](const float* pixel, float* target) {
        float uncovered = 0.0f;
        if (alpha >= 0) {
            const float a = pixel[alpha];
            uncovered = std::isnan(a) ? 0.0f : 1.0f - std::clamp(a, 0.0f, 1.0f);
        }
        for (int c = 0; c < outChannels; ++c) {
            target[c] = uncovered * background[size_t(c)];
        }
        for (size_t c = 0; c < colour.size(); ++c) {
            if (place[c] >= 0) {
                target[place[c]] += pixel[colour[c]];
            }
        }
    });
    buffer = std::move(result);
}

/// A frame Qt read with transparency (a PNG with alpha), drawn over the
/// viewers' background as a frame with alpha is shown. Left transparent,
/// Thumbnails drew it over its background but the Preview, whose texture
/// is not blended, showed the colour of the transparent pixels: a clear
/// frame stored as transparent white was white there and dark in
/// Thumbnails. The program's own pictures (placeholders, icons) keep their
/// transparency.
QImage overViewBackground(const QImage& picture) {
    QImage shown(picture.size(), QImage::Format_RGB32);
    if (shown.isNull()) {
        return picture;
    }
    shown.fill(util::viewBackground());
    QPainter painter(&shown);
    painter.drawImage(0, 0, picture);
    painter.end();
    return shown;
}

/// A thumbnail is at most this many times as tall as wide; a picture
/// within that keeps its shape. A strip of a few bytes (1 x 8000 pixels)
/// made a thumbnail of 200 x 1,600,000, 1.3 GB, and a row of the grid as
/// tall.
constexpr double thumbnailHeightPerWidth = 4.0;

double thumbnailHeightLimit(unsigned width) {
    return thumbnailHeightPerWidth * width;
}

}  // namespace

ImageData::ImageData() = default;

ImageData::ImageData(const QString& path, const QString& category)
    : path_(path), category_(category) {
    readImage();
}

ImageData::ImageData(const QString& path, unsigned width, const QString& category)
    : path_(path), category_(category) {
    readScaled(width);
}

ImageData::~ImageData() = default;

void ImageData::readImage() {
    std::lock_guard<std::mutex> lock(mutex_);
    readImage_();
}

void ImageData::readImage_() {
    if (path_.startsWith(QLatin1Char(':'))) {
        initResources();
    }
    QImage read;
    withQtReader(path_, [&](QImageReader& reader) {
        const QSize announced = reader.size();
        if (qint64(announced.width()) * announced.height() > maxImagePixels) {
            VN_LOG_WARNING(
                QStringLiteral("Image %1 announces %2 x %3 pixels, more than can be read")
                    .arg(path_)
                    .arg(announced.width())
                    .arg(announced.height()));
            return;
        }
        read = reader.read();
    });
    image_ = ::util::newPtr<QImage>(std::move(read));
}

void ImageData::prepare() {
    std::lock_guard<std::mutex> lock(mutex_);
    prepare_();
}

void ImageData::prepare_() {
    if (!image_ || image_->isNull()) {
        readImage_();
    }
}

std::shared_ptr<QImage> ImageData::image() {
    std::lock_guard<std::mutex> lock(mutex_);
    prepare_();
    return image_;
}

QSize ImageData::size() {
    std::lock_guard<std::mutex> lock(mutex_);
    prepare_();
    return image_->size();
}

void ImageData::free() {
    std::lock_guard<std::mutex> lock(mutex_);
    image_.reset();
}

qint64 ImageData::heldBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return image_ ? qint64(image_->sizeInBytes()) : 0;
}

std::shared_ptr<ImageData> ImageData::resize(const QSize& size) const {
    std::shared_ptr<QImage> source;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        source = image_;
    }
    auto result = ::util::newPtr<ImageData>();
    result->path_ = path_;
    result->image_ = ::util::newPtr<QImage>(
        source ? source->scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation) : QImage());
    return result;
}

void ImageData::testInvariants(const QString& file, int line) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!image_) {
        exception::failInvariant(QStringLiteral("Image data used but not read"), file, line);
    }
    if (image_->isNull()) {
        exception::failInvariant(QStringLiteral("Null image data was used for %1").arg(path_), file,
                                 line);
    }
}

void ImageData::readScaled(unsigned width) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (path_.startsWith(QLatin1Char(':'))) {
        initResources();
    }
    if (qtReadsFirst(path_)) {
        QImage read;
        withQtReader(path_, [&](QImageReader& reader) {
            const QSize full = reader.size();
            if (qint64(full.width()) * full.height() > maxImagePixels) {
                return;
            }
            // Unknown sizes (-1 x -1) ask for a square of the width.
            const double height = double(width) / full.width() * full.height();
            reader.setScaledSize(
                QSize(int(width), int(std::trunc(std::min(height, thumbnailHeightLimit(width))))));
            read = reader.read();
        });
        if (!read.isNull()) {
            if (read.hasAlphaChannel() && !path_.startsWith(QLatin1Char(':'))) {
                read = overViewBackground(read);
            }
            image_ = ::util::newPtr<QImage>(std::move(read));
            return;
        }
    }
    image_ = ::util::newPtr<QImage>(
        util::readWithOpenImageIO(path_, width, ImageManager::colorSpace(category_)));
}

namespace util {

QColor viewBackground() {
    return QColor(20, 20, 20);
}

QImage readWithOpenImageIO(const QString& path, unsigned width, const QString& colorSpace) {
    OIIO::ImageBuf buffer;
    QString name = colorSpace;
    int alpha = -1;
    std::array<float, 3> weights{};
    QString failure;
    withOpenImageIO(
        path,
        [&](OIIO::ImageInput& input, FrameFile& file) {
            const OIIO::ImageSpec& format = input.spec();
            const int w = format.width;
            const int h = format.height;
            if (w <= 0 || h <= 0 || format.nchannels <= 0 || format.depth > 1) {
                failure = QStringLiteral("it holds no flat picture");
                return;
            }
            if (qint64(w) * h > maxImagePixels) {
                failure = QStringLiteral("it announces %1 x %2 pixels, more than can be read")
                              .arg(w)
                              .arg(h);
                return;
            }
            if (format.full_width > 0 && format.full_height > 0 &&
                qint64(format.full_width) * format.full_height > maxImagePixels) {
                failure = QStringLiteral("it announces %1 x %2 pixels, more than can be read")
                              .arg(format.full_width)
                              .arg(format.full_height);
                return;
            }
            if (name == QLatin1String("Detect")) {
                name = QString::fromStdString(format.get_string_attribute("oiio:ColorSpace"));
            }
            weights = luminanceWeights(format);
            // The file's own pixel type, so that a half-float frame takes
            // half the memory a float copy would.
            const int channels = std::min(format.nchannels, 4);
            OIIO::ImageSpec kept(w, h, channels, format.format);
            kept.channelnames.assign(format.channelnames.begin(),
                                     format.channelnames.begin() + channels);
            // The pixels at their place in the frame (its display window
            // from 0, 0).
            // The offset of the pixels in the frame, bounded: pixels further
            // off than any frame is wide or tall are off the frame either
            // way, and an offset of a hostile header could overflow.
            const qint64 farthest = qint64(1) << 28;
            const auto offset = [farthest](int at, int frameAt) {
                return int(std::clamp(qint64(at) - frameAt, -farthest, farthest));
            };
            if (format.full_width > 0 && format.full_height > 0) {
                kept.x = offset(format.x, format.full_x);
                kept.y = offset(format.y, format.full_y);
                kept.full_x = 0;
                kept.full_y = 0;
                kept.full_width = format.full_width;
                kept.full_height = format.full_height;
            }
            alpha = format.alpha_channel >= 0 && format.alpha_channel < channels
                        ? format.alpha_channel
                        : -1;
            OIIO::ImageBuf read(kept);
            // Some readers answer success for a damaged file and only record
            // the errors (a TIFF whose strips are cut off): either is a
            // failed read.
            const bool readOk = input.read_image(
                0, 0, 0, channels, format.format, read.localpixels(), OIIO::AutoStride,
                OIIO::AutoStride, OIIO::AutoStride, stopWhenTimedOut, &file);
            if (!readOk || input.has_error()) {
                const QString bounds = file.failure();
                failure = !bounds.isEmpty() ? bounds
                          : file.timedOut()
                              ? QStringLiteral("reading it took longer than %1 s")
                                    .arg(FrameFile::timeLimit().count() / 1000.0)
                              // The first of its errors says what is wrong.
                              : QString::fromStdString(input.geterror()).section('\n', 0, 0);
                return;
            }
            buffer = std::move(read);
        },
        &failure);
    if (!buffer.initialized()) {
        if (!failure.isEmpty()) {
            VN_LOG_WARNING(QStringLiteral("Could not read image %1: %2").arg(path, failure));
        }
        return {};
    }
    // The frame is its display window: pixels written for only a part of
    // it (a render region) stay at their place, the rest of the frame
    // black and uncovered, and pixels beyond it (overscan) are not shown.
    // The pixels alone were stretched over the whole frame.
    const OIIO::ImageSpec& read = buffer.spec();
    if (read.x != 0 || read.y != 0 || read.width != read.full_width ||
        read.height != read.full_height) {
        OIIO::ImageBuf framed;
        const OIIO::ROI frame(0, read.full_width, 0, read.full_height, 0, 1, 0, read.nchannels);
        if (OIIO::ImageBufAlgo::crop(framed, buffer, frame)) {
            framed.set_origin(0, 0);
            buffer = std::move(framed);
        } else {
            (void)framed.geterror();
        }
    }
    const int w = buffer.spec().width;
    const int h = buffer.spec().height;
    // Nearest-pixel reduction before the conversion: the conversion works on
    // each pixel alone, so converting the few pixels kept gives the same
    // result as converting all of them first, at a fraction of the cost.
    // Converting a 3840 x 2160 frame whole, then scaling the copy, makes its
    // 200-pixel thumbnail take four to five times as long as reading the
    // file (about 0.35 s instead of 0.08 s), every core busy for it, so a
    // job's grid of such frames fills several times slower.
    const int targetHeight =
        std::max(1, int(std::round(std::min(double(width) / w * h, thumbnailHeightLimit(width)))));
    const bool reduce = int(width) < w;
    if (reduce) {
        OIIO::ImageBuf reduced;
        OIIO::ROI roi(0, int(width), 0, targetHeight, 0, 1, 0, buffer.nchannels());
        if (OIIO::ImageBufAlgo::resample(reduced, buffer, false, roi)) {
            buffer = std::move(reduced);
        } else {
            (void)reduced.geterror();
        }
    }
    OIIO::ColorProcessorHandle toSrgb;
    OIIO::ColorProcessorHandle fromSrgb;
    if (convertsFrom(name, path)) {
        toSrgb = processorBetween(name, QStringLiteral("sRGB"));
        if (toSrgb && alpha >= 0) {
            fromSrgb = processorBetween(QStringLiteral("sRGB"), name);
        }
    }
    luminanceChromaToRgb(buffer, alpha, weights);
    keepColour(buffer, alpha, backgroundIn(fromSrgb));
    convertToSrgb(buffer, toSrgb);
    const int bw = buffer.spec().width;
    const int bh = buffer.spec().height;
    QImage result(bw, bh, QImage::Format_RGB888);
    if (result.isNull()) {
        return {};
    }
    // A grey frame (one channel kept) fills the missing channels with
    // copies of it, as grey pictures should look.
    const int channels = buffer.nchannels();
    const int roiEnd = std::min(channels, 3);
    for (int y = 0; y < bh; ++y) {
        uchar* line = result.scanLine(y);
        OIIO::ROI row(0, bw, y, y + 1, 0, 1, 0, roiEnd);
        if (roiEnd == 3) {
            buffer.get_pixels(row, OIIO::TypeDesc::UINT8, line);
        } else {
            std::vector<uchar> narrow(size_t(bw) * roiEnd);
            buffer.get_pixels(row, OIIO::TypeDesc::UINT8, narrow.data());
            for (int x = 0; x < bw; ++x) {
                const uchar grey = narrow[size_t(x) * roiEnd];
                line[3 * x] = line[3 * x + 1] = line[3 * x + 2] = grey;
            }
        }
    }
    (void)buffer.geterror();
    if (result.width() != int(width) || result.height() != targetHeight) {
        result =
            result.scaled(int(width), targetHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    return result;
}

}  // namespace util

}  // namespace image
