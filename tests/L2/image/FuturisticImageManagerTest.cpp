// The future-based thumbnail reader: one read per path at a time, finished
// futures from its cache, scaled variants, flushing and clearing, and
// frames that could not be read yet.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFutureWatcher>
#include <QTimer>

#include "EventLoopHelpers.h"
#include "TempFolder.h"
#include "TestImages.h"
#include "image/FuturisticImageManager.h"
#include "image/Image.h"

namespace {

using image::FuturisticImageManager;

// Follows the static reader from read() through a pending future to a cached image. A future
// finishes once its image is there, but the path counts as cached only after that result has
// landed, so the tests wait for the two separately. The manager's state outlives a test, hence the
// clear() before each one. Pictures are written to a temporary folder and come back 200 pixels
// wide in their own shape.
class FuturisticImageManagerTest : public ::testing::Test {
protected:
    void SetUp() override { FuturisticImageManager::clear(); }
    QString png(const char* name, int w = 400, int h = 200, QColor color = Qt::red) {
        const QString path = QString::fromStdString(temp_.file(name));
        EXPECT_TRUE(vntest::writeQt(path, w, h, color, "PNG"));
        return path;
    }
    // Bounded at 10 seconds and asserted before result(), since QFuture::result() blocks and would
    // hang the test on a read that never ends.
    static bool finished(const QFuture<QImage>& future) {
        return vntest::spinUntil([&] { return future.isFinished(); }, 10000);
    }

    vntest::TempFolder temp_{"futuristic"};
};

TEST_F(FuturisticImageManagerTest, OneReadPerPathThenFinishedFuturesFromTheCache) {
    const QString path = png("a.png");
    // A baseline: only the growth from here counts, not the reads of earlier tests.
    const int before = FuturisticImageManager::startedReads();
    const QFuture<QImage> first = FuturisticImageManager::read(path);
    const QFuture<QImage> second = FuturisticImageManager::read(path);
    EXPECT_EQ(first, second);
    EXPECT_EQ(FuturisticImageManager::startedReads(), before + 1);
    ASSERT_TRUE(finished(first));
    EXPECT_EQ(first.result().size(), QSize(200, 100));

    // Finished but not landed yet: still pending, the same future again.
    if (!FuturisticImageManager::isCached(path)) {
        EXPECT_EQ(FuturisticImageManager::read(path), first);
    }
    // A finished future is not enough for the cache; this waits for the landing, which also ends
    // the pending state.
    ASSERT_TRUE(vntest::spinUntil([&] { return FuturisticImageManager::isCached(path); }));
    EXPECT_EQ(FuturisticImageManager::pendingCount(), 0);
    const QFuture<QImage> cached = FuturisticImageManager::read(path);
    EXPECT_TRUE(cached.isFinished());
    EXPECT_EQ(cached.result().size(), QSize(200, 100));
    // Still one read: neither the pending nor the cached path started another.
    EXPECT_EQ(FuturisticImageManager::startedReads(), before + 1);
    EXPECT_EQ(FuturisticImageManager::readCached(path).size(), QSize(200, 100));

    EXPECT_FALSE(FuturisticImageManager::isCached(path + "-unknown"));
    EXPECT_TRUE(FuturisticImageManager::readCached(path + "-unknown").isNull());
}

TEST_F(FuturisticImageManagerTest, ScaledReadsHaveExactlyTheAskedSize) {
    const QString path = png("b.png", 300, 300);
    // The asked size wins over the shape: the square comes back as 64 x 20, while the cache keeps
    // the unscaled 200 x 200 thumbnail under the same path.
    const QFuture<QImage> scaled = FuturisticImageManager::readScaled(path, QSize(64, 20));
    ASSERT_TRUE(finished(scaled));
    EXPECT_EQ(scaled.result().size(), QSize(64, 20));
    ASSERT_TRUE(vntest::spinUntil([&] { return FuturisticImageManager::isCached(path); }));
    EXPECT_EQ(FuturisticImageManager::readCached(path).size(), QSize(200, 200));
}

TEST_F(FuturisticImageManagerTest, ManyReadsAnswerAtOnceAndClearWaitsForThemAll) {
    QStringList paths;
    for (int i = 0; i < 12; ++i) {
        paths << png(qPrintable(QStringLiteral("many%1.png").arg(i)), 1600, 900);
    }
    QList<QFuture<QImage>> futures;
    for (const QString& path : paths) {
        futures << FuturisticImageManager::read(path);
    }
    // Nothing lets a result land between the reads and this count, so reads that have already
    // finished are still included.
    EXPECT_EQ(FuturisticImageManager::pendingCount(), 12);
    FuturisticImageManager::clear();  // returns once all have landed
    EXPECT_EQ(FuturisticImageManager::pendingCount(), 0);
    for (int i = 0; i < paths.size(); ++i) {
        EXPECT_TRUE(futures[i].isFinished());
        // The futures keep their images after the cache has dropped them; 900 x 200 / 1600 is
        // 112.5, cut to 112.
        EXPECT_EQ(futures[i].result().size(), QSize(200, 112));
        EXPECT_FALSE(FuturisticImageManager::isCached(paths[i]));
    }
}

TEST_F(FuturisticImageManagerTest, AFrameThatDoesNotExistYetIsReadAgainLater) {
    const QString path = QString::fromStdString(temp_.file("later.png"));
    const QFuture<QImage> early = FuturisticImageManager::read(path);
    ASSERT_TRUE(finished(early));
    EXPECT_TRUE(image::Image::isPlaceholder(early.result()));
    // Lands the finished read first; otherwise the next check could pass merely because nothing
    // had landed yet.
    FuturisticImageManager::flush();
    EXPECT_FALSE(FuturisticImageManager::isCached(path)) << "a stand-in must not be kept";

    ASSERT_TRUE(vntest::writeQt(path, 400, 100, Qt::blue, "PNG"));
    const QFuture<QImage> late = FuturisticImageManager::read(path);
    ASSERT_TRUE(finished(late));
    EXPECT_FALSE(image::Image::isPlaceholder(late.result()));
    EXPECT_EQ(late.result().size(), QSize(200, 50));
    EXPECT_EQ(late.result().pixelColor(100, 25), QColor(Qt::blue));
    FuturisticImageManager::flush();
    EXPECT_TRUE(FuturisticImageManager::isCached(path));
}

TEST_F(FuturisticImageManagerTest, AReadDuringFlushDoesNotBlock) {
    const QString one = png("one.png");
    const QString two = png("two.png");
    FuturisticImageManager::read(one);
    // A repaint during the flush asks for another picture.
    bool asked = false;
    // A zero timer fires when events are next processed, here inside flush(), which must then also
    // wait for the read started there.
    QTimer::singleShot(0, [&] {
        FuturisticImageManager::read(two);
        asked = true;
    });
    FuturisticImageManager::flush();
    EXPECT_TRUE(asked);
    EXPECT_EQ(FuturisticImageManager::pendingCount(), 0);
    EXPECT_TRUE(FuturisticImageManager::isCached(two));
}

}  // namespace
