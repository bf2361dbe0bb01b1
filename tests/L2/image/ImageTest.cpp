// Versions of one file by width, the measured sizes behind their keys, and
// the stand-ins for files that cannot be read (yet).
#include <gtest/gtest.h>

#include <QFile>
#include <QThread>
#include <QtConcurrent>
#include <QtGlobal>

#include "TempFolder.h"
#include "TestImages.h"
#include "cache/ImageCacheable.h"
#include "config/Constants.h"
#include "exception/AssertionFailureError.h"
#include "image/Image.h"
#include "image/ImageSize.h"

namespace {

// Checks image loading against real files written into a temporary folder, plus pictures compiled
// into the program under ":/". An image::Image is asked for data by width, and the tests watch
// what it keeps, what free() drops and when a changed file is read afresh. The free functions for
// size and readability are tried on the same kinds of file, including missing ones. The order of
// steps matters: several tests ask once before a file is written or replaced, so that a remembered
// answer exists which must then give way.
const QString defaultCategory = config::constants::imageCategoryDefault;

class ImageTest : public ::testing::Test {
protected:
    QString file(const char* name) const { return QString::fromStdString(temp_.file(name)); }

    vntest::TempFolder temp_{"image"};
};

TEST_F(ImageTest, VersionsAreKeptPerWidthAndFreedTogether) {
    const QString png = file("hd.png");
    ASSERT_TRUE(vntest::writeQt(png, 1920, 1080, Qt::darkCyan, "PNG"));
    image::Image picture(png);
    const auto at200 = picture.imageData(200, defaultCategory);
    EXPECT_EQ(at200->size(), QSize(200, 112));                  // key 200 x trunc(112.5)
    // The pointers are compared, not the pixels: the second request must hand out the very same
    // object.
    EXPECT_EQ(picture.imageData(200, defaultCategory), at200);  // read once
    const auto at56 = picture.imageData(56, defaultCategory);
    EXPECT_EQ(at56->size().width(), 56);
    // Widths 200 and 56 make two; the repeated request for 200 added none. The count is taken
    // before the full-size request below.
    EXPECT_EQ(picture.versionCount(), 2);
    EXPECT_EQ(picture.imageData()->size(), QSize(1920, 1080));

    picture.free();
    EXPECT_EQ(picture.versionCount(), 0);
    const auto again = picture.imageData(200, defaultCategory);
    // at200 is still in use here, so the image must build a separate object rather than revive the
    // freed one.
    EXPECT_NE(again, at200);  // read anew
    EXPECT_EQ(again->size(), QSize(200, 112));
    picture.testInvariants(QStringLiteral(__FILE__), __LINE__);
}

TEST_F(ImageTest, UnreadableFilesGiveTheWarningIconAtTheAskedWidth) {
    // The name ends in an image extension but the content is no image, so the extension alone must
    // not decide.
    const QString text = file("render.log.exr");
    ASSERT_TRUE(vntest::writeNotAnImage(text));
    image::Image picture(text);
    const auto warning = picture.imageData(56, defaultCategory);
    EXPECT_EQ(warning->size(), QSize(56, 56));
    EXPECT_TRUE(image::Image::isPlaceholder(*warning->image()));
    EXPECT_EQ(picture.imageData(56, defaultCategory), warning);  // unchanged file: kept

    try {
        picture.imageData(0, defaultCategory);
        // FAIL leaves the test at once, so this line is reached only if no exception came.
        FAIL() << "width 0 was accepted";
    } catch (const exception::AssertionFailureError& error) {
        EXPECT_EQ(error.furtherInformation(), QStringLiteral("Image has a negative width"));
    }
}

TEST_F(ImageTest, AFrameRenderedLaterIsReadOnceItExists) {
    const QString path = file("frame.0001.png");
    image::Image picture(path);
    // No file exists at this path yet. This request and the size request below come first on
    // purpose, so that both answers for the missing file have been given once.
    const auto before = picture.imageData(100, defaultCategory);
    EXPECT_TRUE(image::Image::isPlaceholder(*before->image()));
    EXPECT_EQ(image::imageSize(path), QSize(1, 1));

    ASSERT_TRUE(vntest::writeQt(path, 400, 200, Qt::red, "PNG"));
    EXPECT_EQ(image::imageSize(path), QSize(400, 200));  // measured again
    // The same Image object is asked again without free(), so it has to notice the new file
    // itself. Width 100 of 400 x 200 gives a height of 100 x 200 / 400 = 50.
    const auto after = picture.imageData(100, defaultCategory);
    EXPECT_FALSE(image::Image::isPlaceholder(*after->image()));
    EXPECT_EQ(after->size(), QSize(100, 50));
    // The file is plain red, so one pixel is enough to show that the content came from it.
    EXPECT_EQ(after->image()->pixelColor(3, 3), QColor(Qt::red));
}

TEST_F(ImageTest, SizesComeFromHeadersAndFollowTheFile) {
    EXPECT_EQ(image::imageSize(QStringLiteral(":/resources/images/error.png")), QSize(200, 112));
    const QString exr = file("plate.exr");
    ASSERT_TRUE(vntest::writeOiio(exr, 320, 180, {0.1f, 0.1f, 0.1f}, OIIO::TypeDesc::HALF, "zip"));
    EXPECT_EQ(image::imageSize(exr), QSize(320, 180));
    // Rendered again at another size (a new modification time and length).
    QFile::remove(exr);
    ASSERT_TRUE(vntest::writeOiio(exr, 640, 360, {0.1f, 0.1f, 0.1f}, OIIO::TypeDesc::HALF, "piz"));
    QFile touched(exr);
    // ReadWrite keeps the content, and the file must be open for its time to be set.
    touched.open(QIODevice::ReadWrite);
    // Five seconds ahead keeps the new time apart from the first file's, even where both writes
    // fall within one tick of a coarse file system clock.
    touched.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    touched.close();
    EXPECT_EQ(image::imageSize(exr), QSize(640, 360));

    // Many threads asking at once agree.
    const QString png = file("shared.png");
    ASSERT_TRUE(vntest::writeQt(png, 123, 45, Qt::white, "PNG"));
    // This path has not been measured before, so the threads may meet on the first measurement.
    // Each task holds its own copy of the path, and result() blocks until its task is done.
    QVector<QFuture<QSize>> futures;
    for (int i = 0; i < 16; ++i) {
        futures << QtConcurrent::run([png] { return image::imageSize(png); });
    }
    for (auto& future : futures) {
        EXPECT_EQ(future.result(), QSize(123, 45));
    }
}

TEST_F(ImageTest, ReadabilityByEitherReader) {
    const QString png = file("a.png");
    const QString tif = file("a.tif");
    const QString text = file("a.txt");
    ASSERT_TRUE(vntest::writeQt(png, 8, 8, Qt::black, "PNG"));
    ASSERT_TRUE(vntest::writeOiio(tif, 8, 8, {0, 0, 0}, OIIO::TypeDesc::UINT16));
    ASSERT_TRUE(vntest::writeNotAnImage(text));
    // One file is written through Qt and one through OpenImageIO; the others cover wrong content,
    // a missing file and a built-in resource.
    const std::pair<QString, bool> cases[] = {
        {png, true},
        {tif, true},
        {text, false},
        {file("missing.exr"), false},
        {QStringLiteral(":/resources/images/warning.png"), true}};
    for (const auto& [path, readable] : cases) {
        EXPECT_EQ(image::isReadable(path), readable) << path.toStdString();
    }
}

TEST_F(ImageTest, CacheEntryFreesItsImage) {
    cache::pack::ImageCacheable empty(nullptr);
    empty.free();  // nothing held: nothing happens
    EXPECT_EQ(empty.image(), nullptr);

    const QString png = file("entry.png");
    ASSERT_TRUE(vntest::writeQt(png, 64, 64, Qt::green, "PNG"));
    // The test keeps its own share of the image, so it can still ask for the version count after
    // the entry has let go.
    auto picture = std::make_shared<image::Image>(png);
    // Taken before the entry is freed, since the last check needs data whose version was dropped:
    // asked for at width 32, it then reports the file's own 64.
    const auto data = picture->imageData(32, defaultCategory);
    cache::pack::ImageCacheable entry(picture);
    entry.free();
    EXPECT_EQ(entry.image(), nullptr);
    EXPECT_EQ(picture->versionCount(), 0);
    EXPECT_EQ(data->size(), QSize(64, 64));  // the freed version reads the full file again
}

}  // namespace
