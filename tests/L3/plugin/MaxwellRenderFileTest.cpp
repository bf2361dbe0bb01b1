// The render engine scene-file reader over scene files the tests write for
// the SDK stand-in: cameras, options, bad files, over-long texts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "plugin/renderfile/pack/MaxwellRenderFile.h"

namespace {

using renderfile::pack::MaxwellRenderFile;

/// Collects Qt's debug output while alive.
class DebugLines {
public:
    // Empties the shared list first, so each instance starts with no lines left from an earlier
    // one. Two instances alive at once would share that list.
    DebugLines() {
        lines().clear();
        // Qt takes a plain function pointer here, so the lambda can't capture anything; that is
        // why the lines are kept in a static list and not in a member.
        previous_ = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { lines() << text; });
    }
    // Puts the earlier handler back, so messages after this scope go where they went before.
    ~DebugLines() { qInstallMessageHandler(previous_); }
    static QStringList& lines() {
        static QStringList l;
        return l;
    }

private:
    QtMessageHandler previous_;
};

class MaxwellRenderFileTest : public ::testing::Test {
protected:
    // The file is closed, and its text flushed, when f goes out of scope on return, so a reader
    // given the path sees the whole content. EXPECT is used since gtest's ASSERT macros can't be
    // used in a function that returns a value.
    QString write(const QString& name, const QByteArray& text) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    // gtest builds a new fixture for each test, so each has its own folder, deleted along with its
    // files when the test ends.
    QTemporaryDir dir_;
};

// Covers each kind of line the tests rely on: typed parameters, a text value with a space in it, a
// pair of doubles and a camera name given twice.
const QByteArray kScene =
    "MXS 1\n"
    "# a shot of the test show\n"
    "path RENDER 16 /renders/sh010/beauty.exr\n"
    "colorspace 2\n"
    "text COPY IMAGE AFTER RENDER = /copies/sh 010\n"
    "text MXS FULLNAME = /scenes/sh010.mxs\n"
    "u8 DO MOTION BLUR = 1\n"
    "u8 OPAQUE ALPHA = 3\n"
    "u32 NUM THREADS = 8\n"
    "u32 STOP TIME = 600\n"
    "f32 SAMPLING LEVEL = 17.5\n"
    "f64 SHARPNESS = 0.6\n"
    "f64x2 ZBUFFER RANGE = 0.1 100\n"
    "diffraction 1 0.5 0.25 aperture.png obstacle.png\n"
    "tonemapping 2.4 0.7\n"
    "camera persp\n"
    "camera shotCam\n"
    "camera shotCam\n";

TEST_F(MaxwellRenderFileTest, ReadsTheOptionsAndCamerasOfAScene) {
    MaxwellRenderFile reader(write("sh010.mxs", kScene));
    // The repeated shotCam must come back twice and in file order: names are not merged or sorted.
    EXPECT_EQ(reader.cameraNames(), (QStringList{"persp", "shotCam", "shotCam"}));
    const QVariantMap map = renderfile::pack::toMap(reader.renderOptions());
    ASSERT_EQ(map.size(), 86);
    struct Expected {
        const char* key;
        QVariant value;
    };
    // Entries the scene doesn't set, such as mxiFullname and deepMaxSamples, are listed too, to
    // show that they stay empty or zero with the right type. One line may fill several keys:
    // "tonemapping 2.4 0.7" gives monitorGamma and burn.
    const std::vector<Expected> expected = {
        {"outputImagePath", QString("/renders/sh010/beauty.exr")},
        {"outputBitDepthMode", QVariant::fromValue<uchar>(16)},
        {"colorSpace", QVariant::fromValue<uint>(2)},
        {"copyToImagePathChar", QString("/copies/sh 010")},
        {"mxsFullname", QString("/scenes/sh010.mxs")},
        {"mxiFullname", QString()},
        {"doMotionBlur", QVariant::fromValue<uchar>(1)},
        {"doAlphaOpaqueChannel", QVariant::fromValue<uchar>(3)},
        {"numberOfThreads", QVariant::fromValue<uint>(8)},
        {"maxTime", QVariant::fromValue<uint>(600)},
        {"samplingLevel", QVariant::fromValue<float>(17.5f)},
        {"sharpeness", 0.6},
        {"zBufferMin", 0.1},
        {"zBufferMax", 100.0},
        {"diffEnabled", true},
        {"diffractionIntensity", 0.5},
        {"diffrationFrequency", 0.25},
        {"monitorGamma", 2.4},
        {"burn", 0.7},
        {"msxFullName", QVariant::fromValue<uchar>(0)},
        {"deepMaxSamples", QVariant::fromValue<uint>(0)},
    };
    for (const Expected& e : expected) {
        const QVariant got = map.value(e.key);
        // The type is compared on its own because QVariant equality converts between number types:
        // a uint 8 would equal a uchar 8. A key absent from the map gives an invalid variant,
        // which fails here.
        EXPECT_EQ(got.userType(), e.value.userType()) << e.key;
        EXPECT_EQ(got, e.value) << e.key;
    }
}

TEST_F(MaxwellRenderFileTest, FilesThatCannotBeReadLeaveTheStartValues) {
    QString tooLong = QStringLiteral("text DENOISE IMAGE PATH = ") + QString(5000, 'x') + "\n";
    struct Case {
        const char* name;
        QString path;
        bool reported;  // "Error reading MXS file!" once
    };
    // The first three have no file content to read and must stay silent; the last three do and
    // must be reported. In the bad number and over-long cases a valid camera line precedes the
    // fault, so the test also shows that nothing read before the error is kept.
    const std::vector<Case> cases = {
        {"missing", dir_.filePath("missing.mxs"), false},
        {"a folder", dir_.path(), false},
        {"empty path", QString(), false},
        {"not a scene", write("junk.mxs", "PNG\x89 not a scene\ncamera persp\n"), true},
        {"bad number", write("bad.mxs", "MXS 1\ncamera persp\nu32 NUM THREADS = many\n"), true},
        {"over-long text", write("long.mxs", "MXS 1\ncamera persp\n" + tooLong.toUtf8()), true},
    };
    for (const Case& c : cases) {
        // Must exist before the reader, whose constructor call is where the expected messages
        // appear.
        DebugLines debug;
        MaxwellRenderFile reader(c.path);
        EXPECT_TRUE(reader.cameraNames().isEmpty()) << c.name;
        const QVariantMap map = renderfile::pack::toMap(reader.renderOptions());
        ASSERT_EQ(map.size(), 86) << c.name;
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (it.value().userType() == QMetaType::QString) {
                EXPECT_TRUE(it.value().toString().isEmpty())
                    << c.name << " " << it.key().toStdString();
            } else {
                EXPECT_EQ(it.value().toDouble(), 0.0) << c.name << " " << it.key().toStdString();
            }
        }
        // count matches whole lines, so the longer message with the kit's reason is not counted as
        // this one.
        EXPECT_EQ(DebugLines::lines().count("Error reading MXS file!"), c.reported ? 1 : 0)
            << c.name << ": " << DebugLines::lines().join(" | ").toStdString();
        if (c.reported) {
            // The kit's own reason comes through the read callback.
            EXPECT_TRUE(DebugLines::lines().first().startsWith("Errors in loading Mxs process! \n"))
                << DebugLines::lines().first().toStdString();
        }
    }
}

// The reader's own buffer takes the longest path the system allows and the
// longest text the kit holds, whole, multi-byte characters included.
TEST_F(MaxwellRenderFileTest, TheLongestTextsAreReadWhole) {
    // The kit's texts end within 4096 bytes with their NUL.
    ASSERT_GE(renderfile::pack::textParameterBufferBytes, 4096u);
    // 4095 bytes of text plus the closing NUL fill the 4096 exactly.
    const int longest = 4095;
    QString path = QStringLiteral("/");
    // Grows by 6 from 1, passing 4093 and stopping at 4099; the truncate below then cuts it to
    // exactly 4095.
    while (path.size() < longest) {
        path += QStringLiteral("shots/");
    }
    path.truncate(longest);
    // 4095 / 3 is 1365 characters, which encode to 4095 bytes again, so the limit is met in bytes
    // while the string is far shorter in characters.
    const QString wide = QString(longest / 3, QChar(0x955c));  // three bytes each in UTF-8
    MaxwellRenderFile reader(
        write("longest.mxs", "MXS 1\ncamera persp\ntext MXI FULLNAME = " + path.toUtf8() +
                                 "\ntext DENOISE IMAGE PATH = " + wide.toUtf8() + "\n"));
    EXPECT_EQ(reader.cameraNames(), QStringList{QStringLiteral("persp")});
    // size() counts UTF-16 units; it equals the byte count here because the path is plain ASCII.
    EXPECT_EQ(reader.renderOptions().mxiFullname.size(), longest);
    EXPECT_EQ(reader.renderOptions().mxiFullname, path);
    EXPECT_EQ(reader.renderOptions().denoiseImagePath, wide);
}

TEST_F(MaxwellRenderFileTest, ParametersOfAnotherSizeOrMissingKeepZero) {
    // NUM THREADS given as one byte does not fill the 4-byte field; the
    // z-buffer range given as one double fills neither end.
    MaxwellRenderFile reader(write("sizes.mxs",
                                   "MXS 1\nu8 NUM THREADS = 9\nf64 ZBUFFER RANGE = 5\n"
                                   "text SHARPNESS = sharp\n"));
    // The mismatched parameters are skipped one by one and do not fail the read: the gamma of 2.2
    // checked below shows that the scene was still loaded.
    const auto& o = reader.renderOptions();
    EXPECT_EQ(o.numberOfThreads, 0u);
    EXPECT_EQ(o.zBufferMin, 0.0);
    EXPECT_EQ(o.zBufferMax, 0.0);
    EXPECT_EQ(o.sharpeness, 0.0);
    EXPECT_TRUE(reader.cameraNames().isEmpty());
    // Without tone mapping the kit's own defaults come through.
    EXPECT_DOUBLE_EQ(o.monitorGamma, 2.2);
}

TEST_F(MaxwellRenderFileTest, APathWithNonAsciiCharactersReachesTheKitAsUtf8) {
    // write() only opens a file and does not create folders, so the nested ones are made first.
    QDir(dir_.path()).mkpath(QString::fromUtf8("pl\u00e2ns/\u955c\u5934"));
    const QString path = write(QString::fromUtf8("pl\u00e2ns/\u955c\u5934/sc\u00e8ne.mxs"),
                               "MXS 1\ncamera " + QString::fromUtf8("cam\u00e9ra").toUtf8() + "\n");
    MaxwellRenderFile reader(path);
    // The camera name is non-ASCII as well, so the decoding of text coming back from the kit is
    // checked along with the path going in.
    EXPECT_EQ(reader.cameraNames(), QStringList{QString::fromUtf8("cam\u00e9ra")});
    EXPECT_EQ(reader.path(), path);
}

}  // namespace
