#pragma once

// Image files made by the tests themselves: OpenImageIO writes EXR and TIFF,
// Qt writes PNG and JPEG. Every picture is one flat colour unless a pattern
// is asked for, so that reading and conversion can be checked by value.

#include <OpenImageIO/imageio.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vntest {

struct RgbF {
    float r = 0, g = 0, b = 0;
};

/// Writes a w x h picture through OpenImageIO; `type` is the pixel type in
/// the file (HALF, FLOAT, UINT16...), `compression` the format's own name
/// ("zip", "piz", "lzw"; empty for the default). `colorSpace`, when not
/// empty, is stored as "oiio:ColorSpace". A `stripe` above 0 paints every
/// stripe-th column in `other`. Returns false when the file was not written.
inline bool writeOiio(const QString& path, int w, int h, RgbF color, OIIO::TypeDesc type,
                      const std::string& compression = {}, const std::string& colorSpace = {},
                      int channels = 3) {
    auto out = OIIO::ImageOutput::create(path.toStdString());
    if (!out) {
        return false;
    }
    OIIO::ImageSpec format(w, h, channels, type);
    if (!compression.empty()) {
        format.attribute("compression", compression);
    }
    if (!colorSpace.empty()) {
        format.attribute("oiio:ColorSpace", colorSpace);
    }
    std::vector<float> pixels(size_t(w) * h * channels);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        const float values[4] = {color.r, color.g, color.b, 1.0f};
        for (int c = 0; c < channels; ++c) {
            pixels[i * channels + c] = channels == 1 ? color.r : values[std::min(c, 3)];
        }
    }
    if (!out->open(path.toStdString(), format)) {
        return false;
    }
    const bool ok = out->write_image(OIIO::TypeDesc::FLOAT, pixels.data());
    return out->close() && ok;
}

/// Writes a w x h picture through OpenImageIO with the channels `names`
/// (the file's own names: "R", "A", "Y", "Z"...), each sample `value(x, y,
/// channel)`; "A" is the file's alpha. A valid `pixels` holds the pixels
/// written (the file's data window, in the frame's coordinates; it may
/// reach past the frame), else the whole frame is. Returns false when the
/// file was not written.
inline bool writeOiioChannels(const QString& path, int w, int h,
                              const std::vector<std::string>& names,
                              const std::function<float(int, int, int)>& value,
                              OIIO::TypeDesc type = OIIO::TypeDesc::HALF,
                              const QRect& pixels = QRect()) {
    auto out = OIIO::ImageOutput::create(path.toStdString());
    if (!out) {
        return false;
    }
    const int channels = int(names.size());
    const QRect data = pixels.isValid() ? pixels : QRect(0, 0, w, h);
    OIIO::ImageSpec format(data.width(), data.height(), channels, type);
    format.x = data.x();
    format.y = data.y();
    format.full_x = 0;
    format.full_y = 0;
    format.full_width = w;
    format.full_height = h;
    format.channelnames = names;
    format.alpha_channel = -1;
    for (int c = 0; c < channels; ++c) {
        if (names[size_t(c)] == "A") {
            format.alpha_channel = c;
        }
    }
    std::vector<float> samples(size_t(data.width()) * data.height() * channels);
    for (int y = 0; y < data.height(); ++y) {
        for (int x = 0; x < data.width(); ++x) {
            for (int c = 0; c < channels; ++c) {
                samples[(size_t(y) * data.width() + x) * channels + c] =
                    value(data.x() + x, data.y() + y, c);
            }
        }
    }
    if (!out->open(path.toStdString(), format)) {
        return false;
    }
    const bool ok = out->write_image(OIIO::TypeDesc::FLOAT, samples.data());
    return out->close() && ok;
}

/// Writes a flat picture through Qt ("PNG", "JPG"...).
inline bool writeQt(const QString& path, int w, int h, const QColor& color, const char* format,
                    int quality = 95) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image.save(path, format, quality);
}

/// A picture with a frame number written large on it, for sequences whose
/// frames must be told apart on screen.
inline bool writeNumberedFrame(const QString& path, int w, int h, int number, const char* format) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((number * 15) % 360, 160, 200));
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(std::max(8, h / 3));
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(number));
    painter.end();
    return image.save(path, format);
}

/// Cuts a file to the given fraction of its length.
inline bool truncateFile(const QString& path, double fraction) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        return false;
    }
    return file.resize(qint64(file.size() * fraction));
}

/// Writes bytes that are no image at all.
inline bool writeNotAnImage(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    return file.write("This is a render log, not a picture.\n") > 0;
}

}  // namespace vntest

namespace vntest {

/// A PNG whose header announces w x h pixels but holds the pixel data of a
/// 4 x 4 picture: a hostile or damaged file that must not be allocated at
/// its announced size.
inline bool writePngAnnouncing(const QString& path, quint32 w, quint32 h) {
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(Qt::red);
    QByteArray bytes;
    {
        QFile probe(path);
        if (!small.save(path, "PNG") || !probe.open(QIODevice::ReadOnly)) {
            return false;
        }
        bytes = probe.readAll();
    }
    // Signature (8), IHDR length (4), "IHDR" (4), width (4), height (4)...
    auto put = [&bytes](int at, quint32 value) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = char((value >> (24 - 8 * i)) & 0xff);
        }
    };
    put(16, w);
    put(20, h);
    quint32 crc = 0xffffffffu;
    for (int i = 12; i < 12 + 4 + 13; ++i) {
        crc ^= quint8(bytes[i]);
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    put(29, crc ^ 0xffffffffu);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace vntest
