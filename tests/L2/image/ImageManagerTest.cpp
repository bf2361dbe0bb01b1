// The image manager: placeholders, background loads by category, the cache
// entries and their clearing, waiting requests, and the colour-space table.
#include <gtest/gtest.h>

#include <QSemaphore>
#include <QSignalSpy>
#include <QtConcurrent>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

#include "EventLoopHelpers.h"
#include "ImageLoadLog.h"
#include "TempFolder.h"
#include "TestImages.h"
#include "exception/AssertionFailureError.h"
#include "image/Image.h"
#include "image/ImageManager.h"
#include "image/ImageSize.h"
#include "process/ProcessEngine.h"

namespace {

using image::ImageManager;

QString failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const exception::AssertionFailureError& error) {
        return error.furtherInformation();
    }
    return {};
}

/// Holds every header read of one path inside the read until opened, as a
/// frame on a slow file server would.
class SlowReads {
public:
    explicit SlowReads(const QString& path) {
        image::setHeaderReadHook([this, path](const QString& read) {
            if (read != path) {
                return;
            }
            std::unique_lock<std::mutex> lock(mutex_);
            ++inside_;
            changed_.notify_all();
            // Bounded, so that a fault shows as a failure rather than a hang.
            changed_.wait_for(lock, std::chrono::seconds(60), [this] { return open_; });
        });
    }
    ~SlowReads() {
        open();
        image::setHeaderReadHook(nullptr);
    }

    /// Waits until a thread is inside a read of the path.
    bool awaitReader() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [this] { return inside_ > 0; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int inside_ = 0;
    bool open_ = false;
};

template <typename T>
bool doneWithin(std::future<T>& future, int seconds) {
    return future.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready;
}

class ImageManagerTest : public ::testing::Test {
protected:
    QString png(const char* name, int w = 400, int h = 224, QColor color = Qt::red) {
        const QString path = QString::fromStdString(temp_.file(name));
        EXPECT_TRUE(vntest::writeQt(path, w, h, color, "PNG"));
        return path;
    }
    /// A category of its own per test and round, so that tests do not
    /// share entries: the manager lives for the process, and a second
    /// round of a test found the first round's entries in its category.
    QString category(const char* name) const {
        return QStringLiteral("%1_%2_%3")
            .arg(QString::fromLatin1(
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
            .arg(round_)
            .arg(QString::fromLatin1(name));
    }

    vntest::TempFolder temp_{"imagemanager"};
    const int round_ = ++rounds_;
    static inline int rounds_ = 0;
};

TEST_F(ImageManagerTest, PlaceholdersAndKeys) {
    EXPECT_EQ(ImageManager::utilityImageSize(), QSize(200, 112));
    EXPECT_EQ(ImageManager::cacheKey(QStringLiteral("Thumbnailer"), QStringLiteral("/a/b.exr")),
              QStringLiteral("Thumbnailer_/a/b.exr"));
    EXPECT_EQ(ImageManager::poolName(QStringLiteral("Thumbnailer")),
              QStringLiteral("Thumbnailer_ImageReadPool"));

    const QString never = category("never");
    const QImage missing = ImageManager::image(never, QString(), 56, false);
    EXPECT_EQ(missing.size(), QSize(56, 31));  // trunc(56 / 200 x 112)
    EXPECT_EQ(
        failureOf([&] { ImageManager::imageCount(never); }),
        QStringLiteral("Non existent category '%1' requested from the image manager").arg(never));
    EXPECT_EQ(failureOf([&] { ImageManager::image(never, QStringLiteral("x"), 0, false); }),
              QStringLiteral("Requested image of width 0"));
}

TEST_F(ImageManagerTest, BackgroundLoadReplacesTheCachingPlaceholder) {
    const QString thumbs = category("thumbs");
    const QString path = png("frame.png");
    vntest::ImageLoadLog loaded;
    const QImage first = ImageManager::image(thumbs, path, 200, false);
    EXPECT_EQ(first.size(), QSize(200, 112));
    EXPECT_NE(first.pixelColor(100, 56), QColor(Qt::red));  // the caching picture
    EXPECT_EQ(ImageManager::imageCount(thumbs), 1);
    ASSERT_TRUE(vntest::spinUntil([&] { return loaded.count() == 1; }));
    EXPECT_EQ(loaded.loads().at(0).first, thumbs);
    EXPECT_EQ(loaded.loads().at(0).second, path);
    ASSERT_NE(process::ProcessEngine::pool(ImageManager::poolName(thumbs)), nullptr);

    // The load read the asked width on its pool: the GUI thread finds it.
    const auto object = ImageManager::imagePointer(thumbs, path, false, true);
    EXPECT_EQ(object->versionCount(), 1);
    const QImage ready = ImageManager::image(thumbs, path, 200, false);
    EXPECT_EQ(ready.size(), QSize(200, 112));
    EXPECT_EQ(ready.pixelColor(100, 56), QColor(Qt::red));
    EXPECT_EQ(loaded.count(), 1);  // no second load
}

TEST_F(ImageManagerTest, ImageObjectsForThePlayer) {
    const QString preview = category("preview");
    const QString path = png("plate.png");
    EXPECT_NE(ImageManager::imagePointer(preview, path, false, false),
              ImageManager::imagePointer(preview, path, false, false));
    const auto kept = ImageManager::imagePointer(preview, path, false, true);
    EXPECT_EQ(ImageManager::imagePointer(preview, path, false, true), kept);

    const QString broken = QString::fromStdString(temp_.file("broken.exr"));
    ASSERT_TRUE(vntest::writeNotAnImage(broken));
    const auto error = ImageManager::imagePointer(preview, broken, false, true);
    EXPECT_EQ(error->path(), QStringLiteral(":/resources/images/error.png"));
    const auto missing = ImageManager::imagePointer(
        preview, QString::fromStdString(temp_.file("none.exr")), false, true);
    EXPECT_EQ(missing->path(), QStringLiteral(":/resources/images/missingArtwork.png"));
    EXPECT_EQ(ImageManager::imageCount(preview), 1);  // neither placeholder registered
}

TEST_F(ImageManagerTest, ClearingKeepsEntriesOtherCategoriesStillList) {
    const QString previewer = category("previewer");
    const QString thumbnailer = category("thumbnailer");
    const QString path = png("shared.png");
    const auto inPreviewer = ImageManager::imagePointer(previewer, path, false, true);
    inPreviewer->imageData(100, config::constants::imageCategoryDefault);
    ImageManager::imagePointer(thumbnailer, path, false, true);

    ImageManager::clearCache(previewer, false);
    EXPECT_EQ(ImageManager::imageCount(previewer), 0);
    EXPECT_EQ(inPreviewer->versionCount(), 1);  // kept: listed by the other category

    const auto again = ImageManager::imagePointer(previewer, path, false, true);
    again->imageData(100, config::constants::imageCategoryDefault);
    ImageManager::clearCache(previewer, true);
    EXPECT_EQ(ImageManager::imageCount(previewer), 0);
    EXPECT_EQ(again->versionCount(), 0);  // freed
}

TEST_F(ImageManagerTest, WaitingRequestsSurviveADroppedLoad) {
    const QString frames = category("frames");
    const QString path = png("wait.png", 300, 150, Qt::blue);
    // Hold the category's pool with one blocking task, queue the load behind
    // it and drop it: the waiting request must queue it again, not hang.
    QSemaphore release;
    struct Blocker : QRunnable {
        QSemaphore* gate;
        explicit Blocker(QSemaphore* g) : gate(g) {}
        void run() override { gate->acquire(); }
    };
    process::ProcessEngine::processTask(ImageManager::poolName(frames), new Blocker(&release));
    auto pool = process::ProcessEngine::pool(ImageManager::poolName(frames));
    ASSERT_NE(pool, nullptr);
    pool->setMaxThreadCount(1);
    ImageManager::me()->addImage(frames, path);
    ImageManager::clearImageThreadPool(frames);

    QFuture<QImage> waited =
        QtConcurrent::run([&] { return ImageManager::image(frames, path, 150, true); });
    QThread::msleep(20);
    EXPECT_FALSE(waited.isFinished());
    release.release();
    ASSERT_TRUE(vntest::spinUntil([&] { return waited.isFinished(); }, 10000));
    EXPECT_EQ(waited.result().size(), QSize(150, 75));
    EXPECT_EQ(waited.result().pixelColor(10, 10), QColor(Qt::blue));
    pool->setMaxThreadCount(QThread::idealThreadCount());
}

TEST_F(ImageManagerTest, FullSizeImagesShareReadyEntries) {
    const QString a = category("a");
    const QString b = category("b");
    const QString path = png("full.png", 64, 32);
    const auto object = ImageManager::imagePointer(a, path, false, true);
    EXPECT_EQ(ImageManager::me()->findImageInCache(path, b), a);
    EXPECT_EQ(ImageManager::image(b, path).size(), QSize(64, 32));  // shared from a
    EXPECT_EQ(ImageManager::imageCount(b), 1);
    EXPECT_EQ(
        failureOf([&] { ImageManager::me()->shareImageCacheBetweenCategories(a, b, path); }),
        QStringLiteral("Image manager category '%1' already contains image '%2'").arg(b, path));
}

// While one thread is stuck reading a file (a frame still being written,
// a slow file server), what the GUI thread asks for must not wait for it:
// neither a ready thumbnail nor the size of another file.
TEST_F(ImageManagerTest, NoRequestWaitsForAnotherThreadsSlowRead) {
    const QString thumbs = category("thumbs");
    const QString ready = png("ready.png", 400, 224, Qt::red);
    vntest::ImageLoadLog loaded;
    ImageManager::image(thumbs, ready, 200, false);
    ASSERT_TRUE(vntest::spinUntil([&] { return loaded.count() == 1; }));

    const QString slowReaders = category("slow");
    const struct {
        const char* what;
        std::function<bool(const QString&)> read;  // whether it found the picture
    } cases[] = {
        {"measuring its size",
         [](const QString& path) { return image::imageSize(path) == QSize(123, 45); }},
        {"checking that it reads",
         [&](const QString& path) {
             return ImageManager::imagePointer(slowReaders, path, false, false)->path() == path;
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        const QString slowPath =
            png(QStringLiteral("slow%1.png").arg(n).toUtf8().constData(), 123, 45);
        const QString other =
            png(QStringLiteral("other%1.png").arg(n).toUtf8().constData(), 300, 150 + n);
        SlowReads slow(slowPath);
        std::future<bool> stuck = std::async(std::launch::async, c.read, slowPath);
        ASSERT_TRUE(slow.awaitReader());

        std::future<QImage> thumbnail = std::async(
            std::launch::async, [&] { return ImageManager::image(thumbs, ready, 200, false); });
        std::future<QSize> size =
            std::async(std::launch::async, [&] { return image::imageSize(other); });
        EXPECT_TRUE(doneWithin(thumbnail, 10)) << "the ready thumbnail waited";
        EXPECT_TRUE(doneWithin(size, 10)) << "another file's size waited";
        EXPECT_FALSE(doneWithin(stuck, 0));

        slow.open();
        EXPECT_TRUE(stuck.get());
        const QImage shown = thumbnail.get();
        EXPECT_EQ(shown.size(), QSize(200, 112));
        EXPECT_EQ(shown.pixelColor(100, 56), QColor(Qt::red));
        EXPECT_EQ(size.get(), QSize(300, 150 + n));
    }
}

// Loads that finish while the GUI thread is busy reach it as one batch,
// each once, on its own thread; every load is still announced at once on
// the thread that ran it.
TEST_F(ImageManagerTest, LoadsFinishedOnThePoolReachTheGuiThreadInOneBatch) {
    const QString thumbs = category("batch");
    constexpr int kFrames = 40;
    QStringList paths;
    for (int i = 0; i < kFrames; ++i) {
        paths << png(QStringLiteral("batch%1.png").arg(i).toUtf8().constData(), 64, 36);
    }
    vntest::spinFor(20);  // what earlier loads still hand over
    std::atomic<int> finished{0};
    const QMetaObject::Connection counting = QObject::connect(
        ImageManager::me().get(), &ImageManager::imageLoadedInBackground,
        [&](const QString& c, const QString&) { finished += c == thumbs ? 1 : 0; });
    std::vector<QStringList> batches;  // ours, one list per delivery
    bool offThread = false;
    QObject receiver;
    QObject::connect(ImageManager::me().get(), &ImageManager::imagesLoadedInBackground, &receiver,
                     [&](const ImageManager::Arrivals& arrivals) {
                         offThread = offThread || QThread::currentThread() != receiver.thread();
                         QStringList ours;
                         for (const auto& arrival : arrivals) {
                             if (arrival.first == thumbs) {
                                 ours << arrival.second;
                             }
                         }
                         if (!ours.isEmpty()) {
                             batches.push_back(ours);
                         }
                     });
    for (const QString& path : paths) {
        ImageManager::image(thumbs, path, 64, false);
    }
    // The GUI thread does not turn its loop until every load is done.
    for (int i = 0; i < 20000 && finished < kFrames; ++i) {
        QThread::msleep(1);
    }
    ASSERT_EQ(finished.load(), kFrames);
    ASSERT_TRUE(vntest::spinUntil([&] { return !batches.empty(); }));
    vntest::spinFor(20);
    QObject::disconnect(counting);
    EXPECT_FALSE(offThread);
    ASSERT_EQ(batches.size(), 1u);
    QStringList arrived = batches.front();
    arrived.sort();
    paths.sort();
    EXPECT_EQ(arrived.join('\n').toStdString(), paths.join('\n').toStdString());
}

TEST_F(ImageManagerTest, ColourSpacesByCategory) {
    EXPECT_EQ(ImageManager::colorSpace(QStringLiteral("FrameList")), QStringLiteral("Detect"));
    EXPECT_EQ(ImageManager::colorSpace(QStringLiteral("Previewer")), QStringLiteral("Detect"));
    ImageManager::setColorSpace(QStringLiteral("Previewer"), QStringLiteral("linear"));
    EXPECT_EQ(ImageManager::colorSpace(QStringLiteral("Previewer")), QStringLiteral("linear"));
    EXPECT_EQ(ImageManager::colorSpace(QStringLiteral("Thumbnailer")), QStringLiteral("Detect"));
    ImageManager::setColorSpace(QStringLiteral("Previewer"), QStringLiteral("Detect"));
}

}  // namespace
