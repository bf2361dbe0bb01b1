// What the preview's player holds in memory: the frames its cache keeps,
// bounded in bytes with the least recently read going first, and the
// pictures a frame's textures are made of, which show what one texture of
// the whole frame would at every level while holding little beside it.

#include <gtest/gtest.h>

#include <QImage>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "EventLoopHelpers.h"
#include "TempFolder.h"
#include "TestImages.h"
#include "config/Constants.h"
#include "image/Image.h"
#include "image/ImageManager.h"
#include "ui/widget/viewers/Previewer.h"

namespace previewmemory {

using ui::widget::Previewer;

const QString previewer = config::constants::imageCategoryPreviewer;

/// A picture of random pixels (seeded), so that any misplaced pixel shows.
QImage noise(int w, int h, QImage::Format format, quint32 seed) {
    QImage picture(w, h, QImage::Format_ARGB32);
    QRandomGenerator random(seed);
    const bool alpha = QImage(1, 1, format).hasAlphaChannel();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const quint32 value = random.generate();
            line[x] = alpha ? value : (value | 0xff000000u);
        }
    }
    return picture.convertToFormat(format);
}

/// The levels one texture of the whole picture holds: four bytes a pixel,
/// each level half the one before, averaged.
std::vector<QImage> wholeLevels(const QImage& picture) {
    std::vector<QImage> levels{picture.convertToFormat(QImage::Format_RGBA8888)};
    while (levels.back().width() > 1 || levels.back().height() > 1) {
        const QImage& last = levels.back();
        levels.push_back(last.scaled(std::max(1, last.width() / 2), std::max(1, last.height() / 2),
                                     Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGBA8888));
    }
    return levels;
}

/// What a texture's level shows, four bytes a pixel; an opaque picture's
/// goes up opaque, beyond its edge too (where a tile's smallest levels
/// reach past the picture's).
QImage asShown(const QImage& level, const QRect& part, bool opaque) {
    const QImage cut = level.size() == part.size() ? level : level.copy(part);
    return cut.convertToFormat(opaque ? QImage::Format_RGBX8888 : QImage::Format_RGBA8888);
}

// Cut into tiles or in one texture, opaque or with transparency, large
// enough for the halving in bands or not: every level of every tile holds
// the pixels of the same place in the whole picture's level.
TEST(PreviewerTextures, TilesShowWhatOneTextureOfTheWholeFrameWould) {
    struct Case {
        int w, h;
        QImage::Format format;
    };
    const Case cases[] = {
        {333, 217, QImage::Format_RGB32},         // one texture
        {640, 480, QImage::Format_ARGB32},        // transparency kept
        {4100, 1030, QImage::Format_RGB888},      // tiles, odd halving
        {4608, 2048, QImage::Format_RGB32},       // tiles, halved in bands
        {2048, 4097, QImage::Format_Grayscale8},  // tiles along one side
    };
    quint32 seed = 7;
    for (const Case& c : cases) {
        const QImage picture = noise(c.w, c.h, c.format, ++seed);
        const std::vector<QImage> whole = wholeLevels(picture);
        const auto tiles = Previewer::textureTiles(picture);
        ASSERT_FALSE(tiles->empty());
        for (const Previewer::TileImages& tile : *tiles) {
            for (size_t j = 0; j < tile.levels.size(); ++j) {
                const QSize size(std::max(1, tile.rect.width() >> j),
                                 std::max(1, tile.rect.height() >> j));
                const QRect at(QPoint(tile.rect.x() >> j, tile.rect.y() >> j), size);
                const QRect own = tile.levels[j].size() == size ? QRect(QPoint(0, 0), size) : at;
                const bool opaque = !picture.hasAlphaChannel();
                ASSERT_EQ(asShown(tile.levels[j], own, opaque), asShown(whole[j], at, opaque))
                    << c.w << " x " << c.h << " tile " << tile.rect.x() << "," << tile.rect.y()
                    << " level " << j;
            }
        }
    }
}

/// A figure of this process's status in KiB ("VmHWM"); -1 when unknown.
long statusKb(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    for (int i = 0; i < 200 && std::getline(status, line); ++i) {
        if (line.rfind(name + ":", 0) == 0) {
            return std::stol(line.substr(name.size() + 1));
        }
    }
    return -1;
}

// An 8000 x 8000 frame, as the reader makes it (three bytes a pixel, 192
// MB), put in its textures' pictures: the peak of the process grows by far
// less than the frame itself. The copy in four bytes, the tiles cut from
// it and the four-byte copy the halving made held 0.9 GB at once.
TEST(PreviewerTextures, ALargeFramesTexturesHoldLittleBesideIt) {
    QImage picture(8000, 8000, QImage::Format_RGB888);
    ASSERT_FALSE(picture.isNull());
    for (int y = 0; y < picture.height(); ++y) {
        std::fill_n(picture.scanLine(y), picture.bytesPerLine(), uchar(y % 251));
    }
    {
        // The peak starts again from what the process holds now.
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
    }
    const long before = statusKb("VmHWM");
    if (before < 0 || before > statusKb("VmRSS") + 64 * 1024) {
        GTEST_SKIP() << "the peak of the process cannot be measured here";
    }
    auto tiles = Previewer::textureTiles(picture);
    const long grown = statusKb("VmHWM") - before;
    const long frameKb = long(picture.sizeInBytes() / 1024);
    std::printf("FIGURE peak growth of the textures' pictures %ld KiB (frame %ld KiB)\n", grown,
                frameKb);
    EXPECT_EQ(tiles->size(), 64u);
    EXPECT_LT(grown, frameKb * 3 / 5)
        << "the textures' pictures held " << grown << " KiB at their peak";
}

class PreviewCacheTest : public ::testing::Test {
protected:
    void TearDown() override {
        player_.reset();
        image::ImageManager::clearCache(previewer, true);
    }
    QStringList frames(int n, int w, int h) {
        QStringList paths;
        for (int i = 0; i < n; ++i) {
            const QString path = QStringLiteral("%1/f.%2.png")
                                     .arg(QString::fromStdString(temp_.path()))
                                     .arg(i + 1, 4, 10, QLatin1Char('0'));
            EXPECT_TRUE(vntest::writeNumberedFrame(path, w, h, i + 1, "PNG"));
            paths << path;
        }
        return paths;
    }
    void show(int frame) {
        player_->setFrame(frame);
        ASSERT_TRUE(vntest::spinUntil([&] { return player_->shownFrame() == frame; }, 20000))
            << frame;
    }
    /// Bytes the cache's images hold, read from the images themselves.
    qint64 heldBytes(const QStringList& paths, QList<int>* held = nullptr) const {
        qint64 bytes = 0;
        for (int i = 0; i < paths.size(); ++i) {
            if (!image::ImageManager::ready(previewer, paths[i])) {
                continue;
            }
            const auto image = image::ImageManager::imagePointer(previewer, paths[i], false, true);
            const qint64 own = image->heldBytes();
            if (own > 0 && held) {
                *held << i;
            }
            bytes += own;
        }
        return bytes;
    }

    vntest::TempFolder temp_{"previewcache"};
    std::unique_ptr<Previewer> player_ = std::make_unique<Previewer>();
};

// Six frames of 1200 x 800 under a bound of three of them: stepping through them
// keeps the three read last, wherever the user goes, and the images hold
// no more than the bound; without it all six stayed. Frames freed are read
// again when they are shown again.
TEST_F(PreviewCacheTest, FramesBeyondTheBytesAllowedGoLeastRecentlyReadFirst) {
    const QStringList paths = frames(6, 1200, 800);
    const qint64 frameBytes = QImage(paths.first()).sizeInBytes();
    for (const QString& path : paths) {
        player_->addImage(path);
    }
    player_->setCacheBytes(3 * frameBytes);
    for (int i = 0; i < 6; ++i) {
        show(i);
        ASSERT_TRUE(Previewer::readPool()->waitForDone(20000));
    }
    QList<int> held;
    EXPECT_LE(heldBytes(paths, &held), 3 * frameBytes);
    EXPECT_EQ(held, (QList<int>{3, 4, 5}));
    EXPECT_EQ(player_->cachedBytes(), 3 * frameBytes);

    // Back to the first: read again, and the oldest of the rest goes.
    show(0);
    ASSERT_TRUE(Previewer::readPool()->waitForDone(20000));
    held.clear();
    EXPECT_LE(heldBytes(paths, &held), 3 * frameBytes);
    EXPECT_EQ(held, (QList<int>{0, 4, 5}));
    // One seen again stays the newest.
    show(4);
    show(1);
    ASSERT_TRUE(Previewer::readPool()->waitForDone(20000));
    held.clear();
    heldBytes(paths, &held);
    EXPECT_EQ(held, (QList<int>{0, 1, 4}));

    // A smaller bound frees at once, down to the frame read last.
    player_->setCacheBytes(0);
    held.clear();
    heldBytes(paths, &held);
    EXPECT_EQ(held, (QList<int>{1}));
    EXPECT_EQ(player_->cachedBytes(), frameBytes);
}

}  // namespace previewmemory
