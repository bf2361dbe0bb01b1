// Reading image files at a width: which reader takes which file, the
// conversion of linear renders to sRGB, and damaged or hostile files.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QtConcurrent>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "RecordingLogger.h"
#include "TempFolder.h"
#include "TestImages.h"
#include "config/Constants.h"
#include "exception/InvariantFailureError.h"
#include "image/ColorSpaces.h"
#include "image/ImageData.h"
#include "image/ImageManager.h"
#include "image/ImageSize.h"
#include "util/Memory.h"

namespace {

using vntest::RgbF;

// The tests read with the project's own colour configuration, whatever the
// machine's environment names.
const bool ocioCleared = [] {
    qunsetenv("OCIO");
    return true;
}();

class ImageDataTest : public ::testing::Test {
protected:
    QString file(const char* name) const { return QString::fromStdString(temp_.file(name)); }

    vntest::TempFolder temp_{"imagedata"};
};

TEST_F(ImageDataTest, EachFormatIsReadByItsReaderAtTheAskedWidth) {
    // 1000 x 333 at width 200: Qt's path truncates the height (66.6 -> 66),
    // OpenImageIO's rounds it (-> 67); so the height names the reader.
    struct Case {
        const char* name;
        std::function<bool(const QString&)> make;
        QSize expected;
    };
    const Case cases[] = {
        {"frame.png",
         [](const QString& p) { return vntest::writeQt(p, 1000, 333, Qt::gray, "PNG"); },
         {200, 66}},
        {"frame.jpg",
         [](const QString& p) { return vntest::writeQt(p, 1000, 333, Qt::gray, "JPG"); },
         {200, 66}},
        {"half_zip.exr",
         [](const QString& p) {
             return vntest::writeOiio(p, 1000, 333, {0.2f, 0.2f, 0.2f}, OIIO::TypeDesc::HALF,
                                      "zip");
         },
         {200, 67}},
        {"float_piz.exr",
         [](const QString& p) {
             return vntest::writeOiio(p, 1000, 333, {0.2f, 0.2f, 0.2f}, OIIO::TypeDesc::FLOAT,
                                      "piz");
         },
         {200, 67}},
        {"rgba_half.exr",
         [](const QString& p) {
             return vntest::writeOiio(p, 1000, 333, {0.2f, 0.2f, 0.2f}, OIIO::TypeDesc::HALF, "zip",
                                      {}, 4);
         },
         {200, 67}},
        {"deep16.tif",
         [](const QString& p) {
             return vntest::writeOiio(p, 1000, 333, {0.5f, 0.5f, 0.5f}, OIIO::TypeDesc::UINT16,
                                      "lzw");
         },
         {200, 67}},
        {"grey.tif",
         [](const QString& p) {
             return vntest::writeOiio(p, 1000, 333, {0.5f, 0.5f, 0.5f}, OIIO::TypeDesc::UINT8, {},
                                      {}, 1);
         },
         {200, 67}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(c.name);
        ASSERT_TRUE(c.make(path));
        image::ImageData data(path, 200, config::constants::imageCategoryDefault);
        EXPECT_EQ(data.size(), c.expected);
        EXPECT_EQ(data.category(), config::constants::imageCategoryDefault);
        data.testInvariants(QStringLiteral(__FILE__), __LINE__);
    }
}

// A picture far taller than wide (a strip of a few bytes) made a thumbnail
// of its own shape at the asked width: 1 x 8000 pixels became 200 x
// 1,600,000, 1.3 GB. A thumbnail is at most four times as tall as wide;
// pictures within that keep their shape.
TEST_F(ImageDataTest, ThumbnailsOfTallStripsAreAtMostFourTimesTheirWidth) {
    struct Case {
        const char* name;
        int w;
        int h;
        QSize expected;
    };
    const Case cases[] = {
        {"strip.png", 1, 8000, {200, 800}},  // Qt's reader
        {"strip.exr", 1, 8000, {200, 800}},  // OpenImageIO's
        {"tall.png", 100, 400, {200, 800}},  // just within: its own shape
        {"tall.exr", 100, 300, {200, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(c.name);
        ASSERT_TRUE(QString(c.name).endsWith(".png")
                        ? vntest::writeQt(path, c.w, c.h, Qt::red, "PNG")
                        : vntest::writeOiio(path, c.w, c.h, {0.5f, 0.1f, 0.1f},
                                            OIIO::TypeDesc::HALF, "zip"));
        image::ImageData data(path, 200, config::constants::imageCategoryDefault);
        EXPECT_EQ(data.size(), c.expected);
        data.testInvariants(QStringLiteral(__FILE__), __LINE__);
    }
}

TEST_F(ImageDataTest, LinearRendersAreConvertedToSrgb) {
    // 0.18 linear is 0.4614 in sRGB: 118 of 255; left alone it is 46.
    struct Case {
        const char* name;
        OIIO::TypeDesc type;
        std::string fileColorSpace;
        QString categorySpace;
        int expected;
    };
    const Case cases[] = {
        {"detect.exr", OIIO::TypeDesc::HALF, {}, QStringLiteral("Detect"), 118},  // EXR says Linear
        {"detect.tif", OIIO::TypeDesc::UINT16, {}, QStringLiteral("Detect"), 46},  // says nothing
        {"forced.tif", OIIO::TypeDesc::UINT16, {}, QStringLiteral("linear"), 118},
        {"already.exr", OIIO::TypeDesc::FLOAT, {}, QStringLiteral("sRGB"), 46},
        // Found without regard to case, so converted from "srgb" to "sRGB":
        // the same space, the same values.
        {"lowercase.tif", OIIO::TypeDesc::UINT16, {}, QStringLiteral("srgb"), 46},
        // 0.18 under a 2.2 power curve is 0.023 linear, 0.165 in sRGB.
        {"gamma.tif", OIIO::TypeDesc::UINT16, {}, QStringLiteral("gamma22"), 42},
        // 0.18 under the Rec. 709 curve is 0.0418 linear, 0.2415 in sRGB
        // (OpenImageIO's built-in configuration lists the space but would
        // leave it at 46).
        {"video.tif", OIIO::TypeDesc::UINT16, {}, QStringLiteral("rec709"), 62},
    };
    const QString category = QStringLiteral("ConversionTest");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(c.name);
        ASSERT_TRUE(
            vntest::writeOiio(path, 64, 32, {0.18f, 0.18f, 0.18f}, c.type, {}, c.fileColorSpace));
        image::ImageManager::setColorSpace(category, c.categorySpace);
        image::ImageData data(path, 32, category);
        const QImage picture = *data.image();
        ASSERT_EQ(picture.size(), QSize(32, 16));
        EXPECT_EQ(picture.format(), QImage::Format_RGB888);
        const QColor pixel = picture.pixelColor(5, 5);
        EXPECT_NEAR(pixel.red(), c.expected, 1);
        EXPECT_EQ(pixel.red(), pixel.green());
        EXPECT_EQ(pixel.red(), pixel.blue());
    }
}

// Thumbnails read every frame in the colour space the file names, as the
// Preview does until its user chooses another: a linear render and an sRGB
// picture of the same grey look alike in both, and alike to each other.
TEST_F(ImageDataTest, ThumbnailsAndThePreviewShowAFrameAlike) {
    const QString exr = file("linear.exr");
    ASSERT_TRUE(vntest::writeOiio(exr, 64, 32, {0.18f, 0.18f, 0.18f}, OIIO::TypeDesc::HALF));
    const QString png = file("srgb.png");
    ASSERT_TRUE(vntest::writeQt(png, 64, 32, QColor(118, 118, 118), "PNG"));
    const QString thumbnails = config::constants::imageCategoryThumbnailer;
    for (const QString& path : {exr, png}) {
        SCOPED_TRACE(path.toStdString());
        // Waited for off the GUI thread, as the frame list's thumbnails are.
        const QImage thumbnail = QtConcurrent::run([&] {
                                     return image::ImageManager::image(thumbnails, path, 32, true);
                                 }).result();
        image::ImageData preview(path, 32, config::constants::imageCategoryPreviewer);
        const QColor shown = thumbnail.pixelColor(5, 5);
        EXPECT_NEAR(shown.red(), 118, 1);
        EXPECT_EQ(shown, preview.image()->pixelColor(5, 5));
    }
    image::ImageManager::clearCache(thumbnails, true);
}

/// A linear value as 8-bit sRGB, and back: the curve's own formula.
int srgbByte(double linear) {
    const double v =
        linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return int(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

double srgbToLinear(double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// A frame with alpha shows as a compositor shows it: its premultiplied
// colour over the viewers' background (20, 20, 20), composited in linear
// light before the conversion to sRGB; without transparency exactly as the
// same frame without an alpha channel. Read at the file's own width (the
// Preview) and reduced (a thumbnail).
TEST_F(ImageDataTest, FramesWithAlphaShowOverTheViewersBackground) {
    const double background = srgbToLinear(20 / 255.0);
    ASSERT_EQ(image::util::viewBackground(), QColor(20, 20, 20));
    struct Case {
        const char* name;
        std::vector<std::string> channels;
        std::vector<float> values;
        QString space;
        int expected;
    };
    const QString linear = QStringLiteral("Detect");
    const Case cases[] = {
        {"rgb.exr", {"R", "G", "B"}, {0.18f, 0.18f, 0.18f}, linear, srgbByte(0.18)},
        {"opaque.exr", {"R", "G", "B", "A"}, {0.18f, 0.18f, 0.18f, 1}, linear, srgbByte(0.18)},
        {"half.exr",
         {"R", "G", "B", "A"},
         {0.09f, 0.09f, 0.09f, 0.5f},
         linear,
         srgbByte(0.09 + 0.5 * background)},
        {"empty.exr", {"R", "G", "B", "A"}, {0, 0, 0, 0}, linear, 20},
        // Light where nothing covers (a glow) adds to the background.
        {"glow.exr",
         {"R", "G", "B", "A"},
         {0.02f, 0.02f, 0.02f, 0},
         linear,
         srgbByte(0.02 + background)},
        {"grey-alpha.exr", {"Y", "A"}, {0.02f, 0.25f}, linear, srgbByte(0.02 + 0.75 * background)},
        // A fourth channel that is no alpha is not divided out.
        {"depth.exr", {"R", "G", "B", "Z"}, {0.18f, 0.18f, 0.18f, 4}, linear, srgbByte(0.18)},
        // Shown as its values stand: composited in those values.
        {"display.exr",
         {"R", "G", "B", "A"},
         {0.25f, 0.25f, 0.25f, 0.5f},
         QStringLiteral("sRGB"),
         int(std::lround((0.25 + 0.5 * 20 / 255.0) * 255))},
    };
    const QString category = QStringLiteral("AlphaTest");
    for (const Case& c : cases) {
        const QString path = file(c.name);
        ASSERT_TRUE(vntest::writeOiioChannels(path, 64, 32, c.channels,
                                              [&](int, int, int ch) { return c.values[ch]; }));
        image::ImageManager::setColorSpace(category, c.space);
        for (unsigned width : {64u, 16u}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(c.name).arg(width).toStdString());
            image::ImageData data(path, width, category);
            const QImage picture = *data.image();
            ASSERT_EQ(picture.width(), int(width));
            const QColor pixel = picture.pixelColor(3, 3);
            EXPECT_NEAR(pixel.red(), c.expected, 1);
            EXPECT_EQ(pixel.green(), pixel.red());
            EXPECT_EQ(pixel.blue(), pixel.red());
        }
    }
}

// A pixel that is no number shows black and an infinite one as the end of
// the range it points to, in every colour space and with alpha; every
// other pixel keeps its value (nothing spreads along its row or column).
TEST_F(ImageDataTest, PixelsThatAreNoNumberOrInfiniteStayInTheirPlace) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Odd {
        QPoint at;  // in the 64 x 32 frame, on a pixel the reduction keeps
        float value;
        int expected;
    };
    const Odd odd[] = {{{21, 9}, nan, 0}, {{41, 9}, inf, 255}, {{21, 25}, -inf, 0}};
    const QString category = QStringLiteral("NonFiniteTest");
    for (const QString& space : {QStringLiteral("Detect"), QStringLiteral("rec709"),
                                 QStringLiteral("gamma22"), QStringLiteral("sRGB")}) {
        for (const bool withAlpha : {false, true}) {
            const QString path = file(withAlpha ? "odd-alpha.exr" : "odd.exr");
            std::vector<std::string> channels = {"R", "G", "B"};
            if (withAlpha) {
                channels.push_back("A");
            }
            ASSERT_TRUE(vntest::writeOiioChannels(path, 64, 32, channels, [&](int x, int y, int c) {
                if (c == 3) {
                    return 1.0f;
                }
                for (const Odd& o : odd) {
                    if (o.at == QPoint(x, y)) {
                        return o.value;
                    }
                }
                return 0.18f;
            }));
            image::ImageManager::setColorSpace(category, space);
            for (const unsigned width : {64u, 32u}) {
                SCOPED_TRACE(QStringLiteral("%1%2 at %3")
                                 .arg(space, withAlpha ? " with alpha" : "")
                                 .arg(width)
                                 .toStdString());
                image::ImageData data(path, width, category);
                const QImage picture = data.image()->convertToFormat(QImage::Format_RGB32);
                const int scale = 64 / int(width);
                const int plain = qRed(picture.pixel(0, 0));
                int spread = 0;
                for (int y = 0; y < picture.height(); ++y) {
                    for (int x = 0; x < picture.width(); ++x) {
                        const QRgb pixel = picture.pixel(x, y);
                        int expected = plain;
                        for (const Odd& o : odd) {
                            if (QPoint(o.at.x() / scale, o.at.y() / scale) == QPoint(x, y)) {
                                expected = o.expected;
                            }
                        }
                        const bool right = qRed(pixel) == expected && qGreen(pixel) == expected &&
                                           qBlue(pixel) == expected;
                        spread += right ? 0 : 1;
                    }
                }
                EXPECT_EQ(spread, 0);
            }
        }
    }
}

// Pictures Qt reads with transparency show over the viewers' background
// too, whatever their depth; the program's own pictures keep theirs.
TEST_F(ImageDataTest, QtPicturesWithAlphaShowOverTheViewersBackground) {
    struct Case {
        const char* name;
        QImage::Format format;
        QColor stored;
        QColor expected;
    };
    const Case cases[] = {
        {"clear.png", QImage::Format_ARGB32, QColor(255, 255, 255, 0), QColor(20, 20, 20)},
        {"half.png", QImage::Format_ARGB32, QColor(255, 0, 0, 128), QColor(138, 10, 10)},
        {"deep-clear.png", QImage::Format_RGBA64, QColor(255, 255, 255, 0), QColor(20, 20, 20)},
        {"opaque.png", QImage::Format_ARGB32, QColor(200, 100, 50), QColor(200, 100, 50)},
    };
    for (const Case& c : cases) {
        const QString path = file(c.name);
        QImage stored(64, 32, c.format);
        stored.fill(c.stored);
        ASSERT_TRUE(stored.save(path, "PNG"));
        for (unsigned width : {64u, 16u}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(c.name).arg(width).toStdString());
            image::ImageData data(path, width, config::constants::imageCategoryDefault);
            const QColor pixel = data.image()->pixelColor(3, 3);
            EXPECT_EQ(pixel.alpha(), 255);
            EXPECT_NEAR(pixel.red(), c.expected.red(), 2);
            EXPECT_NEAR(pixel.green(), c.expected.green(), 2);
            EXPECT_NEAR(pixel.blue(), c.expected.blue(), 2);
        }
    }
    image::ImageData icon(QStringLiteral(":/resources/images/warning.png"), 100,
                          config::constants::imageCategoryDefault);
    EXPECT_TRUE(icon.image()->hasAlphaChannel());
}

// Channels show by their names: two colours keep their places (the third
// colour 0); one channel of any name is grey.
TEST_F(ImageDataTest, ChannelsShowByTheirNames) {
    struct Case {
        const char* name;
        std::vector<std::string> channels;
        std::vector<float> values;
        QColor expected;
    };
    const int half = srgbByte(0.5);
    const int tenth = srgbByte(0.1);
    // OpenEXR's luminance and chroma of red 0.5, green 0.1, blue 0 (Rec.
    // 709 weights): Y, (R - Y) / Y, (B - Y) / Y.
    const float y = 0.212639f * 0.5f + 0.715169f * 0.1f;
    const float ry = (0.5f - y) / y;
    const float by = -1.0f;
    const Case cases[] = {
        {"rgb.exr", {"R", "G", "B"}, {0.5f, 0.1f, 0}, QColor(half, tenth, 0)},
        {"rg.exr", {"R", "G"}, {0.5f, 0.1f}, QColor(half, tenth, 0)},
        {"gb.exr", {"G", "B"}, {0.5f, 0.1f}, QColor(0, half, tenth)},
        {"layer.exr", {"beauty.R", "beauty.G"}, {0.5f, 0.1f}, QColor(half, tenth, 0)},
        {"y.exr", {"Y"}, {0.5f}, QColor(half, half, half)},
        {"z.exr", {"Z"}, {0.5f}, QColor(half, half, half)},
        // Luminance and chroma are red, green and blue, not three colours.
        {"yc.exr", {"Y", "RY", "BY"}, {y, ry, by}, QColor(half, tenth, 0)},
        {"ycgrey.exr", {"Y", "RY", "BY"}, {0.5f, 0, 0}, QColor(half, half, half)},
        {"ycalpha.exr",
         {"beauty.Y", "beauty.RY", "beauty.BY", "A"},
         {y, ry, by, 1},
         QColor(half, tenth, 0)},
    };
    for (const Case& c : cases) {
        const QString path = file(c.name);
        ASSERT_TRUE(vntest::writeOiioChannels(path, 64, 32, c.channels,
                                              [&](int, int, int ch) { return c.values[ch]; }));
        for (unsigned width : {64u, 16u}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(c.name).arg(width).toStdString());
            image::ImageData data(path, width, config::constants::imageCategoryDefault);
            const QColor pixel = data.image()->pixelColor(3, 3);
            EXPECT_NEAR(pixel.red(), c.expected.red(), 1);
            EXPECT_NEAR(pixel.green(), c.expected.green(), 1);
            EXPECT_NEAR(pixel.blue(), c.expected.blue(), 1);
        }
    }

    // Luminance of primaries the file names (P3 with D65): weighed by
    // them, not by Rec. 709's, whose green came out 92 instead of 89.
    const QString p3 = file("ycp3.exr");
    const float p3y = 0.228975f * 0.5f + 0.691739f * 0.1f;
    OIIO::ImageSpec header(8, 8, 3, OIIO::TypeDesc::FLOAT);
    header.channelnames = {"Y", "RY", "BY"};
    const float chromaticities[8] = {0.680f, 0.320f, 0.265f,  0.690f,
                                     0.150f, 0.060f, 0.3127f, 0.3290f};
    header.attribute("chromaticities", OIIO::TypeDesc(OIIO::TypeDesc::FLOAT, 8), chromaticities);
    std::vector<float> pixels;
    for (int i = 0; i < 64; ++i) {
        pixels.insert(pixels.end(), {p3y, (0.5f - p3y) / p3y, -1.0f});
    }
    auto out = OIIO::ImageOutput::create(p3.toStdString());
    ASSERT_TRUE(out && out->open(p3.toStdString(), header));
    ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, pixels.data()));
    ASSERT_TRUE(out->close());
    image::ImageData data(p3, 8, config::constants::imageCategoryDefault);
    const QColor pixel = data.image()->pixelColor(3, 3);
    EXPECT_NEAR(pixel.red(), half, 1);
    EXPECT_NEAR(pixel.green(), tenth, 1);
    EXPECT_NEAR(pixel.blue(), 0, 1);
}

// A frame whose pixels cover a part of it (a render region) shows them at
// their place in the whole frame, the rest black; pixels beyond the frame
// (overscan) are not shown. Its size is the frame's.
TEST_F(ImageDataTest, PixelsShowAtTheirPlaceInTheFrame) {
    const int grey = srgbByte(0.18);
    struct Case {
        const char* name;
        QRect pixels;
        // Expected at the frame's top left, top right, bottom left and
        // bottom right quarter.
        int quarters[4];
    };
    const Case cases[] = {
        {"whole.exr", QRect(), {grey, grey, grey, grey}},
        {"region.exr", QRect(32, 0, 32, 16), {0, grey, 0, 0}},
        {"overscan.exr", QRect(-8, -4, 80, 40), {grey, grey, grey, grey}},
        // Pixels far off the frame leave it black.
        {"far.exr", QRect(1 << 29, 1 << 29, 64, 32), {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const QString path = file(c.name);
        // Grey within the frame, white beyond it.
        ASSERT_TRUE(vntest::writeOiioChannels(
            path, 64, 32, {"R", "G", "B"},
            [](int x, int y, int) { return x < 0 || y < 0 || x >= 64 || y >= 32 ? 1.0f : 0.18f; },
            OIIO::TypeDesc::HALF, c.pixels));
        EXPECT_EQ(image::imageSize(path), QSize(64, 32)) << c.name;
        for (unsigned width : {64u, 16u}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(c.name).arg(width).toStdString());
            image::ImageData data(path, width, config::constants::imageCategoryDefault);
            const QImage picture = *data.image();
            ASSERT_EQ(picture.size(), QSize(int(width), int(width) / 2));
            const int w = picture.width();
            const int h = picture.height();
            const QPoint at[4] = {
                {w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
            for (int q = 0; q < 4; ++q) {
                EXPECT_NEAR(picture.pixelColor(at[q]).red(), c.quarters[q], 1) << "quarter " << q;
            }
            // The frame's edges are the frame's, not the overscan's.
            EXPECT_NEAR(picture.pixelColor(0, 0).red(), c.quarters[0], 1);
            EXPECT_NEAR(picture.pixelColor(w - 1, h - 1).red(), c.quarters[3], 1);
        }
    }
}

TEST_F(ImageDataTest, UnsupportedColourSpacesAreReportedOncePerProcess) {
    auto warnings = vntest::recorderFor(QStringLiteral("WARNING"));
    warnings->clear();
    const QString category = QStringLiteral("UnsupportedSpace");
    image::ImageManager::setColorSpace(category, QStringLiteral("ACEScg-not-here"));
    for (const char* name : {"one.tif", "two.tif"}) {
        const QString path = file(name);
        ASSERT_TRUE(vntest::writeOiio(path, 16, 16, {0.18f, 0.18f, 0.18f}, OIIO::TypeDesc::UINT16));
        image::ImageData data(path, 16, category);
        EXPECT_NEAR(data.image()->pixelColor(1, 1).red(), 46, 1);  // left unconverted
    }
    const QStringList messages = warnings->messages();
    // Once per process: a later round of this test in the same process is
    // told nothing more.
    static bool toldBefore = false;
    if (std::exchange(toldBefore, true)) {
        EXPECT_EQ(messages, QStringList());
        return;
    }
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], QStringLiteral("Color space 'ACEScg-not-here' not supported by OCIO, "
                                          "skipped color conversion of %1")
                               .arg(file("one.tif")));
    EXPECT_TRUE(
        messages[1].startsWith(QStringLiteral("\tColor spaces supported by OCIO are:\n\t\t")));
    EXPECT_TRUE(messages[1].contains(QStringLiteral("\n\t\tsRGB")));
}

TEST_F(ImageDataTest, ProjectConfigurationNamesTheCategorySpaces) {
    const QStringList names = image::util::buildColorSpaceNames();
    for (const char* name : {"linear", "sRGB", "rec709", "raw"}) {
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    }
    // The list is read once; any later configuration gets the same answer.
    OIIO::ColorConfig builtIn("");
    EXPECT_EQ(image::util::buildColorSpaceNames(builtIn), names);
}

TEST_F(ImageDataTest, UnreadableFilesGiveNullImagesAndDamageIsLogged) {
    auto warnings = vntest::recorderFor(QStringLiteral("WARNING"));
    const QString truncated = file("truncated.exr");
    ASSERT_TRUE(
        vntest::writeOiio(truncated, 640, 360, {0.5f, 0.2f, 0.1f}, OIIO::TypeDesc::HALF, "zip"));
    ASSERT_TRUE(vntest::truncateFile(truncated, 0.5));
    const QString text = file("log.exr");
    ASSERT_TRUE(vntest::writeNotAnImage(text));
    const QString hostile = file("hostile.png");
    ASSERT_TRUE(vntest::writePngAnnouncing(hostile, 60000, 60000));

    struct Case {
        QString path;
        bool logged;
    };
    const Case cases[] = {
        {file("not-rendered-yet.exr"), false}, {text, false}, {truncated, true}, {hostile, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        warnings->clear();
        image::ImageData data(c.path, 200, config::constants::imageCategoryDefault);
        EXPECT_TRUE(data.image()->isNull());
        EXPECT_EQ(data.size(), QSize(0, 0));
        EXPECT_EQ(!warnings->records().isEmpty(), c.logged)
            << warnings->messages().join("\n").toStdString();
        EXPECT_THROW(data.testInvariants(QStringLiteral("here"), 1),
                     exception::InvariantFailureError);
    }
}

TEST_F(ImageDataTest, ResourcesFullSizeFreeAndResize) {
    image::ImageData resource(QStringLiteral(":/resources/images/error.png"), 100,
                              config::constants::imageCategoryDefault);
    EXPECT_EQ(resource.size(), QSize(100, 56));  // trunc(100 / 200 x 112)

    const QString exr = file("own-width.exr");
    ASSERT_TRUE(vntest::writeOiio(exr, 300, 100, {1, 0, 0}, OIIO::TypeDesc::HALF));
    image::ImageData own(exr, 300, config::constants::imageCategoryDefault);
    EXPECT_EQ(own.size(), QSize(300, 100));

    const QString png = file("full.png");
    ASSERT_TRUE(vntest::writeQt(png, 1000, 333, Qt::blue, "PNG"));
    image::ImageData data(png, 200, config::constants::imageCategoryDefault);
    const std::shared_ptr<QImage> kept = data.image();
    data.free();
    EXPECT_EQ(kept->size(), QSize(200, 66));   // pixels outlive free()
    EXPECT_EQ(data.size(), QSize(1000, 333));  // read again at full size by Qt

    const auto resized = data.resize(QSize(10, 90));
    EXPECT_EQ(resized->size(), QSize(10, 90));
    EXPECT_EQ(resized->path(), png);
    EXPECT_EQ(resized->category(), config::constants::imageCategoryDefault);

    image::ImageData empty;
    EXPECT_THROW(empty.testInvariants(QStringLiteral("here"), 1), exception::InvariantFailureError);
}

}  // namespace
