// Frame files that are damaged or hostile: each ends as the warning picture
// within a bound, none holds up the loads of the others, and a good frame
// beside them still loads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>

#include "EventLoopHelpers.h"
#include "ImageLoadLog.h"
#include "TempFolder.h"
#include "TestImages.h"
#include "image/FrameFile.h"
#include "image/Image.h"
#include "image/ImageManager.h"

namespace {

using image::ImageManager;

/// A file of `bytes` zeros that takes no disk space (a hole).
bool writeSparseZeros(const QString& path, qint64 bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(bytes);
}

/// An OpenEXR file whose first header attribute claims almost 2 GB.
bool writeExrWithHugeHeader(const QString& path) {
    QByteArray bytes("\x76\x2f\x31\x01\x02\x00\x00\x00", 8);
    bytes += QByteArray("channels\0chlist\0", 16);
    bytes += QByteArray("\xf0\xff\xff\x7f", 4);
    bytes += QByteArray(64, 'C');
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// A good picture of the format, then cut to `fraction` of its length.
bool writeTruncated(const QString& path, const std::function<bool(const QString&)>& write,
                    double fraction) {
    return write(path) && vntest::truncateFile(path, fraction);
}

bool qtPicture(const QString& path, const char* format) {
    return vntest::writeQt(path, 640, 360, Qt::green, format);
}

bool oiioPicture(const QString& path) {
    return vntest::writeOiio(path, 640, 360, {0.1f, 0.7f, 0.1f}, OIIO::TypeDesc::HALF);
}

class HostileFramesTest : public ::testing::Test {
protected:
    void TearDown() override {
        // A reader stuck in open() on a FIFO is let go: a writer that comes
        // and goes gives it an end of file.
        for (const QString& fifo : fifos_) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

    QString file(const QString& name) const {
        return QString::fromStdString(temp_.file(name.toStdString()));
    }

    vntest::TempFolder temp_{"hostileframes"};
    QStringList fifos_;
};

TEST_F(HostileFramesTest, EachEndsAsTheWarningPictureAndGoodFramesStillLoad) {
    constexpr qint64 megabyte = 1024 * 1024;
    struct Case {
        const char* name;
        std::function<bool(const QString&)> make;
    };
    const Case hostile[] = {
        {"truncated.png",
         [](const QString& p) {
             return writeTruncated(
                 p, [](auto f) { return qtPicture(f, "PNG"); }, 0.05);
         }},
        {"truncated.jpg",
         [](const QString& p) {
             return writeTruncated(
                 p, [](auto f) { return qtPicture(f, "JPG"); }, 0.05);
         }},
        {"truncated.tif", [](const QString& p) { return writeTruncated(p, oiioPicture, 0.05); }},
        {"truncated.exr", [](const QString& p) { return writeTruncated(p, oiioPicture, 0.3); }},
        {"zeros.exr", [=](const QString& p) { return writeSparseZeros(p, 800 * megabyte); }},
        {"zeros.png", [=](const QString& p) { return writeSparseZeros(p, 800 * megabyte); }},
        {"huge_header.png",
         [](const QString& p) { return vntest::writePngAnnouncing(p, 2000000000u, 2000000000u); }},
        {"huge_header.exr", writeExrWithHugeHeader},
        {"empty.exr", [](const QString& p) { return QFile(p).open(QIODevice::WriteOnly); }},
        {"folder.0001.exr", [](const QString& p) { return QDir().mkpath(p); }},
        {"fifo.0001.png",
         [this](const QString& p) {
             fifos_ << p;
             return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0;
         }},
    };
    const Case good[] = {
        {"good.png", [](const QString& p) { return qtPicture(p, "PNG"); }},
        {"good.exr", oiioPicture},
    };

    const QString thumbs = QStringLiteral("HostileThumbnailer");
    vntest::ImageLoadLog loaded;
    QStringList paths;
    for (const Case& c : hostile) {
        paths << file(QString::fromLatin1(c.name));
        ASSERT_TRUE(c.make(paths.back())) << c.name;
    }
    for (const Case& c : good) {
        paths << file(QString::fromLatin1(c.name));
        ASSERT_TRUE(c.make(paths.back())) << c.name;
    }

    QElapsedTimer clock;
    clock.start();
    for (const QString& path : paths) {
        ImageManager::image(thumbs, path, 200, false);
    }
    const auto landed = [&](const QString& path) {
        for (const auto& load : loaded.loads()) {
            if (load.first == thumbs && load.second == path) {
                return true;
            }
        }
        return false;
    };
    constexpr int boundMs = 20000;
    QMap<QString, qint64> took;
    vntest::spinUntil(
        [&] {
            for (const QString& path : paths) {
                if (!took.contains(path) && landed(path)) {
                    took.insert(path, clock.elapsed());
                }
            }
            return took.size() == paths.size();
        },
        boundMs);
    for (const QString& path : paths) {
        std::printf("%-20s %s\n", qPrintable(QFileInfo(path).fileName()),
                    took.contains(path) ? qPrintable(QStringLiteral("%1 ms").arg(took[path]))
                                        : "not within the bound");
    }

    for (int i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        const bool isGood = i >= int(std::size(hostile));
        SCOPED_TRACE(QFileInfo(path).fileName().toStdString());
        ASSERT_TRUE(took.contains(path)) << "still caching after " << boundMs << " ms";
        const QImage shown = ImageManager::image(thumbs, path, 200, false);
        if (isGood) {
            EXPECT_FALSE(image::Image::isPlaceholder(shown));
            EXPECT_EQ(shown.width(), 200);
            EXPECT_NEAR(shown.height(), 112, 1);  // Qt truncates 112.5, OpenImageIO rounds
            EXPECT_GT(shown.pixelColor(100, 56).green(), 150);
        } else {
            EXPECT_EQ(shown.text(image::Image::placeholderTextKey()), QStringLiteral("warning"));
            EXPECT_EQ(shown.size(), QSize(200, 200));
        }
    }
    ImageManager::clearCache(thumbs, true);
}

// A frame on a file server that stops answering: its read gives up at the
// time limit and shows the warning picture, and frames beside it load in
// the meantime.
TEST_F(HostileFramesTest, AStalledReadGivesUpAtItsTimeLimitWithoutHoldingUpOthers) {
    const QString thumbs = QStringLiteral("StalledThumbnailer");
    const QString stalled = file(QStringLiteral("stalled.exr"));
    const QString beside = file(QStringLiteral("beside.exr"));
    ASSERT_TRUE(oiioPicture(stalled));
    ASSERT_TRUE(oiioPicture(beside));
    vntest::ImageLoadLog loaded;
    const auto landed = [&](const QString& path) {
        for (const auto& load : loaded.loads()) {
            if (load.first == thumbs && load.second == path) {
                return true;
            }
        }
        return false;
    };

    const std::chrono::milliseconds before = image::FrameFile::timeLimit();
    image::FrameFile::setTimeLimit(std::chrono::milliseconds(300));
    std::atomic<bool> stalledOnce{false};
    // The stalled file's reads wait until the frame beside it has loaded and
    // the read is out of time (each wait bounded, so a fault fails the test
    // instead of hanging it).
    image::FrameFile::setReadHook([&](const image::FrameFile& read) {
        if (read.path() != stalled) {
            return;
        }
        stalledOnce = true;
        for (int i = 0; i < 12000 && !(landed(beside) && read.timedOut()); ++i) {
            QThread::msleep(5);
        }
    });
    QElapsedTimer clock;
    clock.start();
    ImageManager::image(thumbs, stalled, 200, false);
    ASSERT_TRUE(vntest::spinUntil([&] { return stalledOnce.load(); }, 20000));
    ImageManager::image(thumbs, beside, 200, false);
    const bool bothLanded =
        vntest::spinUntil([&] { return landed(beside) && landed(stalled); }, 20000);
    const qint64 took = clock.elapsed();
    image::FrameFile::setReadHook(nullptr);
    image::FrameFile::setTimeLimit(before);
    ASSERT_TRUE(bothLanded);
    EXPECT_LT(took, 10000);

    EXPECT_FALSE(image::Image::isPlaceholder(ImageManager::image(thumbs, beside, 200, false)));
    EXPECT_EQ(
        ImageManager::image(thumbs, stalled, 200, false).text(image::Image::placeholderTextKey()),
        QStringLiteral("warning"));
    ImageManager::clearCache(thumbs, true);
}

}  // namespace
