// Reading image files at a width: which reader takes which file, the
// conversion of linear renders to sRGB, and damaged or hostile files.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QtGlobal>
#include <utility>

#include "RecordingLogger.h"
#include "TempFolder.h"
#include "TestImages.h"
#include "config/Constants.h"
#include "exception/InvariantFailureError.h"
#include "image/ColorSpaces.h"
#include "image/ImageData.h"
#include "image/ImageManager.h"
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
