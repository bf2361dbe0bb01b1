// The thumbnail grid: columns from the view width, groups by directory,
// captions of missing frames, pictures arriving from the image manager, and
// a large grid laid out once rather than once per frame.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPointer>
#include <QRunnable>
#include <QSemaphore>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <memory>

#include "EventLoopHelpers.h"
#include "TempFolder.h"
#include "TestImages.h"
#include "config/Constants.h"
#include "image/ImageManager.h"
#include "process/ProcessEngine.h"
#include "ui/widget/viewers/ThumbnailViewer.h"

namespace {

using ui::widget::ThumbnailViewer;

const QString thumbnailer = config::constants::imageCategoryThumbnailer;

// Every thread of the thumbnails' pool kept busy until release(), so that
// the loads asked for meanwhile wait in its queue.
class HeldPool {
public:
    HeldPool() {
        const QString name = image::ImageManager::poolName(thumbnailer);
        process::ProcessEngine::processTask(name, new Blocker(&gate_, &started_));
        pool_ = process::ProcessEngine::pool(name);
        threads_ = std::max(1, pool_->maxThreadCount());
        for (int i = 1; i < threads_; ++i) {
            process::ProcessEngine::processTask(name, new Blocker(&gate_, &started_));
        }
        EXPECT_TRUE(vntest::spinUntil([this] { return started_.load() == threads_; }, 10000));
    }
    ~HeldPool() { release(); }
    void release() {
        gate_.release(threads_ - released_);
        released_ = threads_;
    }

private:
    struct Blocker : QRunnable {
        Blocker(QSemaphore* gate, std::atomic<int>* started) : gate(gate), started(started) {}
        void run() override {
            ++*started;
            gate->acquire();
        }
        QSemaphore* gate;
        std::atomic<int>* started;
    };
    QSemaphore gate_;
    std::atomic<int> started_{0};
    std::shared_ptr<QThreadPool> pool_;
    int threads_ = 1;
    int released_ = 0;
};

class ThumbnailViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        viewer_ = std::make_unique<ThumbnailViewer>();
        viewer_->setScene(&scene_);
        viewer_->resize(1000, 600);
        image::ImageManager::clearCache(thumbnailer, true);
    }
    void TearDown() override {
        viewer_->clear();
        image::ImageManager::clearCache(thumbnailer, true);
    }
    QString frame(const QString& relative, QColor color = Qt::darkGreen) {
        const QString path = QString::fromStdString(temp_.path()) + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(vntest::writeQt(path, 400, 224, color, "PNG"));
        return path;
    }
    QString dir(const QString& relative) const {
        return QFileInfo(QString::fromStdString(temp_.path()) + QLatin1Char('/') + relative).path();
    }
    static int height(QGraphicsItem* item) { return int(item->sceneBoundingRect().height() + 0.5); }

    vntest::TempFolder temp_{"thumbs"};
    QGraphicsScene scene_;
    std::unique_ptr<ThumbnailViewer> viewer_;
};

TEST_F(ThumbnailViewerTest, ColumnsFollowTheViewWidth) {
    for (int i = 0; i < 9; ++i) {
        viewer_->addImage(frame(QStringLiteral("a/f%1.png").arg(i)));
    }
    viewer_->layoutThumbnails(true);
    EXPECT_EQ(viewer_->columnCount(), 4);  // 1000 / 210
    EXPECT_EQ(scene_.sceneRect().width(), 840);
    const int layouts = viewer_->layoutCount();
    viewer_->resize(1040, 600);
    viewer_->layoutThumbnails(false);
    EXPECT_EQ(viewer_->columnCount(), 4);
    EXPECT_EQ(viewer_->layoutCount(), layouts) << "same columns: nothing moves";
    viewer_->resize(1050, 600);
    viewer_->layoutThumbnails(false);
    EXPECT_EQ(viewer_->columnCount(), 5);
    EXPECT_EQ(viewer_->slotItems(dir("a/x"))[5]->pos().x(), 0);  // second row
    EXPECT_EQ(viewer_->slotItems(dir("a/x"))[4]->pos().x(), 4 * 210);
    viewer_->resize(209, 600);
    viewer_->layoutThumbnails(false);
    EXPECT_EQ(viewer_->columnCount(), 1);
    // The size setting alone changes nothing until the next update.
    viewer_->setThumbnailWidth(300);
    EXPECT_EQ(viewer_->slotItems(dir("a/x"))[0]->pixmap().width(), 200);
}

TEST_F(ThumbnailViewerTest, GroupsByDirectoryInPathOrderWithHeaders) {
    viewer_->resize(420, 600);  // 2 columns
    // B is added first: directories are laid out in path order all the same.
    viewer_->addImage(frame(QStringLiteral("B/b0.png")));
    for (int i = 0; i < 3; ++i) {
        viewer_->addImage(frame(QStringLiteral("A/a%1.png").arg(i)));
    }
    viewer_->layoutThumbnails(true);
    const QString a = dir("A/x");
    const QString b = dir("B/x");
    QGraphicsTextItem* headerA = viewer_->headerItem(a);
    QGraphicsTextItem* headerB = viewer_->headerItem(b);
    ASSERT_TRUE(headerA && headerB);
    EXPECT_TRUE(headerA->isVisible());
    EXPECT_EQ(headerA->toPlainText(), QStringLiteral("A:"));
    EXPECT_EQ(headerB->toPlainText(), QStringLiteral("B:"));
    EXPECT_EQ(headerA->pos().y(), 0);
    const int rowA = height(headerA);
    const auto slotsA = viewer_->slotItems(a);
    const auto captionsA = viewer_->captionItems(a);
    ASSERT_EQ(slotsA.size(), 3);
    EXPECT_EQ(slotsA[0]->pos(), QPointF(0, rowA));
    EXPECT_EQ(slotsA[1]->pos(), QPointF(210, rowA));
    EXPECT_EQ(captionsA[0]->pos(), QPointF(0, rowA + 112 - 3));
    const int secondRow = rowA + 112 + height(captionsA[0]) + 5;
    EXPECT_EQ(slotsA[2]->pos(), QPointF(0, secondRow));
    const int afterA = secondRow + 112 + height(captionsA[2]) + 5;
    EXPECT_EQ(headerB->pos().y(), afterA + 50);
    const int rowB = afterA + 50 + height(headerB);
    EXPECT_EQ(viewer_->slotItems(b)[0]->pos(), QPointF(0, rowB));
    const int end = rowB + 112 + height(viewer_->captionItems(b)[0]) + 5;
    EXPECT_EQ(scene_.sceneRect(), QRectF(0, 0, 420, end));
}

TEST_F(ThumbnailViewerTest, OneDirectoryHasNoHeaderAndMissingFramesAreNamed) {
    viewer_->addImage(frame(QStringLiteral("c/c0.png")));
    const QString missing = dir("c/x") + QStringLiteral("/c1.png");
    viewer_->addImage(missing);
    viewer_->layoutThumbnails(true);
    const QString c = dir("c/x");
    EXPECT_FALSE(viewer_->headerItem(c)->isVisible());
    EXPECT_EQ(viewer_->slotItems(c)[0]->pos(), QPointF(0, 0));
    ASSERT_EQ(viewer_->slotItems(c).size(), 2);
    EXPECT_EQ(viewer_->slotItems(c)[1], nullptr);
    QGraphicsTextItem* caption = viewer_->captionItems(c)[1];
    EXPECT_EQ(caption->toPlainText(), QStringLiteral("Missing artwork\n\n") + missing);
    EXPECT_EQ(caption->document()->lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);
    EXPECT_EQ(
        caption->document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
        Qt::AlignHCenter);
    EXPECT_TRUE(caption->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(caption->pos(), QPointF(210, -3));  // no picture: 3 above the row top
    EXPECT_EQ(viewer_->captionItems(c)[0]->toPlainText(), QStringLiteral("c0.png"));
}

TEST_F(ThumbnailViewerTest, ArrivingPicturesTakeTheirSlots) {
    const QString path = frame(QStringLiteral("d/d0.png"), Qt::magenta);
    // The loads are held until the slots have been looked at: a small
    // picture read on an idle pool thread can be ready before addImage asks,
    // and a ready picture goes into its slot at once.
    HeldPool held;
    viewer_->addImage(path);
    viewer_->addImage(path);  // twice: only the second slot gets the picture
    viewer_->layoutThumbnails(true);
    const QString d = dir("d/x");
    QGraphicsPixmapItem* firstSlot = viewer_->slotItems(d)[0];
    const QPointF place = viewer_->slotItems(d)[1]->pos();
    // Until its picture arrives a slot shows nothing: no placeholder in the
    // scene, only the captions.
    EXPECT_EQ(firstSlot->scene(), nullptr);
    EXPECT_EQ(viewer_->slotItems(d)[1]->scene(), nullptr);
    for (QGraphicsItem* item : scene_.items()) {
        EXPECT_EQ(qgraphicsitem_cast<QGraphicsPixmapItem*>(item), nullptr);
    }
    held.release();
    // Arrived is in the scene: a load that finished between the two adds
    // gives the second slot its picture at once, before the announcement.
    ASSERT_TRUE(vntest::spinUntil(
        [&] {
            QGraphicsPixmapItem* const slot = viewer_->slotItems(d)[1];
            return slot->scene() == &scene_ &&
                   slot->pixmap().toImage().pixelColor(100, 50) == QColor(Qt::magenta);
        },
        10000));
    EXPECT_EQ(viewer_->slotItems(d)[1]->pos(), place);
    EXPECT_EQ(viewer_->slotItems(d)[1]->scene(), &scene_);
    EXPECT_EQ(viewer_->slotItems(d)[0], firstSlot);
    EXPECT_EQ(firstSlot->scene(), nullptr);

    // Announcements for another category or an unknown path change nothing.
    vntest::spinFor(100);  // every real announcement handled first
    QGraphicsPixmapItem* shown = viewer_->slotItems(d)[1];
    emit image::ImageManager::me()->imageLoadedInBackground(
        config::constants::imageCategoryPreviewer, path);
    emit image::ImageManager::me()->imageLoadedInBackground(thumbnailer, path + "x");
    vntest::spinFor(20);
    EXPECT_EQ(viewer_->slotItems(d)[1], shown);
}

TEST_F(ThumbnailViewerTest, AThousandFramesAreLaidOutOnceNotPerFrame) {
    QStringList paths;
    const QString first = frame(QStringLiteral("big/f0000.png"));
    const QString folder = QFileInfo(first).path();
    for (int i = 1; i < 1000; ++i) {
        const QString path = folder + QStringLiteral("/f%1.png").arg(i, 4, 10, QLatin1Char('0'));
        // Hard links: a thousand frames without writing a thousand files.
        ASSERT_EQ(::link(QFile::encodeName(first).constData(), QFile::encodeName(path).constData()),
                  0);
    }
    const int before = viewer_->layoutCount();
    viewer_->addImage(first);
    for (int i = 1; i < 1000; ++i) {
        viewer_->addImage(folder + QStringLiteral("/f%1.png").arg(i, 4, 10, QLatin1Char('0')));
    }
    viewer_->layoutThumbnails(true);
    vntest::spinFor(10);
    EXPECT_LE(viewer_->layoutCount() - before, 2);
    EXPECT_EQ(viewer_->slotItems(folder).size(), 1000);
    EXPECT_EQ(viewer_->slotItems(folder)[999]->pos().x(), (999 % 4) * 210);
}

}  // namespace

namespace {

// Every paint of the view looks at every item of the scene: while a job
// fills the grid a slice at a time (its items waiting below the view), the
// view is not painted, and paints again once the fill is laid out or
// dropped.
TEST_F(ThumbnailViewerTest, TheViewIsNotPaintedWhileAFillIsUnderWay) {
    const QString first = frame(QStringLiteral("fill/f0.png"));
    QStringList paths{first};
    for (int i = 1; i < 50; ++i) {
        paths << dir(QStringLiteral("fill/x")) + QStringLiteral("/f%1.png").arg(i);
        ASSERT_EQ(::link(QFile::encodeName(first).constData(),
                         QFile::encodeName(paths.last()).constData()),
                  0);
    }
    QWidget* const view = viewer_->viewport();
    ASSERT_TRUE(view->updatesEnabled());
    viewer_->addImages(paths);
    EXPECT_FALSE(view->updatesEnabled());
    ASSERT_TRUE(vntest::spinUntil([&] { return viewer_->pendingAdds() == 0; }));
    EXPECT_TRUE(view->updatesEnabled());
    EXPECT_EQ(viewer_->slotItems(dir(QStringLiteral("fill/x"))).size(), 50);

    viewer_->clear();
    viewer_->addImages(paths);
    EXPECT_FALSE(view->updatesEnabled());
    viewer_->clear();  // a newer job: the fill is dropped
    EXPECT_TRUE(view->updatesEnabled());
    vntest::spinFor(20);
    EXPECT_TRUE(view->updatesEnabled());
    EXPECT_TRUE(viewer_->slotItems(dir(QStringLiteral("fill/x"))).isEmpty());
}

// A refill's clear() takes the old job's items out of the scene at once and
// deletes them from the event loop, while the new job's items stay.
TEST_F(ThumbnailViewerTest, ClearedItemsLeaveAtOnceAndAreDeletedWhileTheNextJobFills) {
    const auto job = [&](const QString& name) {
        const QString first = frame(name + QStringLiteral("/f0.png"));
        QStringList paths{first};
        for (int i = 1; i < 60; ++i) {
            paths << dir(name + QStringLiteral("/x")) + QStringLiteral("/f%1.png").arg(i);
            EXPECT_EQ(::link(QFile::encodeName(first).constData(),
                             QFile::encodeName(paths.last()).constData()),
                      0);
        }
        return paths;
    };
    const auto captions = [&](const QString& name) {
        QList<QPointer<QGraphicsTextItem>> kept;
        for (QGraphicsTextItem* item : viewer_->captionItems(dir(name + QStringLiteral("/x")))) {
            kept.append(item);
        }
        return kept;
    };
    const auto alive = [](const QList<QPointer<QGraphicsTextItem>>& items) {
        return int(std::count_if(items.begin(), items.end(),
                                 [](const QPointer<QGraphicsTextItem>& i) { return !i.isNull(); }));
    };
    viewer_->addImages(job(QStringLiteral("old")));
    ASSERT_TRUE(vntest::spinUntil([&] { return viewer_->pendingAdds() == 0; }));
    const QList<QPointer<QGraphicsTextItem>> old = captions(QStringLiteral("old"));
    ASSERT_EQ(old.size(), 60);

    viewer_->clear();
    EXPECT_TRUE(scene_.items().isEmpty());
    viewer_->addImages(job(QStringLiteral("new")));
    ASSERT_TRUE(vntest::spinUntil([&] { return viewer_->pendingAdds() == 0 && alive(old) == 0; }))
        << alive(old) << " old captions left";
    const QList<QPointer<QGraphicsTextItem>> fresh = captions(QStringLiteral("new"));
    ASSERT_EQ(fresh.size(), 60);
    EXPECT_EQ(alive(fresh), 60);
    for (const QPointer<QGraphicsTextItem>& caption : fresh) {
        EXPECT_EQ(caption->scene(), &scene_);
    }
}

}  // namespace

namespace {

// A decoder announces its load on its own thread while the GUI thread closes
// a viewer. The viewer's slot for those announcements must outlive it: a slot
// owned by the closing viewer was freed while a decoder was about to call it.
TEST(ThumbnailViewerClosingTest, ViewersCloseWhileDecodersAnnounce) {
    std::atomic<bool> stop{false};
    std::atomic<int> announced{0};
    std::unique_ptr<QThread> decoder(QThread::create([&] {
        for (int i = 0; i < 2000000 && !stop.load(); ++i) {
            emit image::ImageManager::me()->imageLoadedInBackground(thumbnailer,
                                                                    QStringLiteral("/none"));
            announced.fetch_add(1);
        }
    }));
    decoder->start();
    ASSERT_TRUE(vntest::spinUntil([&] { return announced.load() > 0; }));
    for (int i = 0; i < 3000 && !decoder->isFinished(); ++i) {
        QGraphicsScene scene;
        auto viewer = std::make_unique<ThumbnailViewer>();
        viewer->setScene(&scene);
    }
    stop = true;
    ASSERT_TRUE(decoder->wait(60000));
}

}  // namespace

namespace {

TEST_F(ThumbnailViewerTest, APictureReadyAlreadyIsShownAtOnce) {
    const QString previewer = config::constants::imageCategoryPreviewer;
    struct Case {
        const char* what;
        bool sharedFromAnotherCategory;
    };
    for (const Case& c : {Case{"shown before, added again", false},
                          Case{"loaded at full size for another category", true}}) {
        SCOPED_TRACE(c.what);
        const QString path =
            frame(QStringLiteral("r%1/f.png").arg(int(c.sharedFromAnotherCategory)), Qt::magenta);
        const QString d = QFileInfo(path).path();
        auto shown = [&] {
            const QList<QGraphicsPixmapItem*> items = viewer_->slotItems(d);
            return !items.isEmpty() && items[0] && items[0]->scene() == &scene_;
        };
        if (c.sharedFromAnotherCategory) {
            image::ImageManager::image(previewer, path);
            ASSERT_TRUE(vntest::spinUntil(
                [&] { return image::ImageManager::ready(previewer, path); }, 10000));
            image::ImageManager::image(thumbnailer, path);  // shares the ready entry
        } else {
            viewer_->addImage(path);
            ASSERT_TRUE(vntest::spinUntil(shown, 10000));
            viewer_->clear();  // the category's cache stays, as between two updates
        }
        ASSERT_TRUE(image::ImageManager::ready(thumbnailer, path));
        viewer_->addImage(path);
        EXPECT_TRUE(shown());
        EXPECT_EQ(viewer_->slotItems(d)[0]->pixmap().toImage().pixelColor(100, 50),
                  QColor(Qt::magenta));
        viewer_->clear();
        image::ImageManager::clearCache(thumbnailer, true);
        image::ImageManager::clearCache(previewer, true);
    }
}

TEST(ThumbnailPixmapCacheTest, KeepsTheNewestPicturesWithinItsLimit) {
    namespace util = ui::widget::util;
    vntest::TempFolder temp("pixmaps");
    const qint64 before = util::pixmapCacheLimit();
    EXPECT_EQ(before, qint64(64) * 1024 * 1024);
    const qint64 limit = 1024 * 1024;
    util::setPixmapCacheLimit(limit);
    // Paths that do not exist get the missing-artwork picture: no files needed.
    auto path = [&](int i) {
        return QString::fromStdString(temp.path()) + QStringLiteral("/none/f%1.png").arg(i);
    };
    const QString kept = path(-1);
    int made = 0;
    for (int i = 0; i < 300; ++i) {
        std::unique_ptr<QGraphicsPixmapItem> item(
            util::createPixmapItemFromImage(thumbnailer, i % 10 == 0 ? kept : path(i), 200));
        ASSERT_FALSE(item->pixmap().isNull());
        ++made;
        EXPECT_LE(util::pixmapCacheBytes(), limit);
    }
    EXPECT_GT(made, util::pixmapCacheCount());
    EXPECT_GT(util::pixmapCacheCount(), 1);
    EXPECT_TRUE(util::pixmapCached(kept));  // shown again and again
    EXPECT_TRUE(util::pixmapCached(path(299)));
    EXPECT_FALSE(util::pixmapCached(path(1)));
    util::setPixmapCacheLimit(before);
}

}  // namespace
