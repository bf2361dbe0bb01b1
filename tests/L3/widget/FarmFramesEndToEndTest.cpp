// A job of the simulated farm names its output frames; the test renders
// them (EXR, linear, half, ZIP) below a temporary folder that the viewer
// path remapping points the farm's paths at, leaving the last frame not
// rendered yet, and shows them in the thumbnail grid, the frames tree's
// thumbnail column and the preview, as the main window feeds them.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTreeView>
#include <functional>

#include "ClientFarmFixture.h"
#include "EventLoopHelpers.h"
#include "ImageLoadLog.h"
#include "TestImages.h"
#include "api/VnField.h"
#include "api/VnQuery.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/MemoryConfig.h"
#include "config/SettingsCatalogue.h"
#include "farm/CachedFarmQueries.h"
#include "image/FuturisticImageManager.h"
#include "image/ImageManager.h"
#include "model/FrameThumbnailDelegate.h"
#include "type/ValueTypes.h"
#include "ui/widget/viewers/PreviewWidget.h"
#include "ui/widget/viewers/Previewer.h"
#include "ui/widget/viewers/ThumbnailViewer.h"
#include "util/Memory.h"
#include "util/StringUtil.h"

namespace {

using Jobs = QVector<std::shared_ptr<type::VornJob>>;

/// The values of the package entry named "outputs", wherever it sits.
QStringList outputsOf(const QVector<type::VornPackage>& entries) {
    // Depth first: an entry is checked by name before its own packages are searched, and the first
    // match with values wins. An "outputs" entry without values ends the search of its own level,
    // but the caller takes the empty list as not found and goes on to the next sibling.
    for (const type::VornPackage& entry : entries) {
        if (entry.name == QLatin1String("outputs")) {
            QStringList values;
            for (const type::VornPackage& output : entry.packages) {
                values << output.value;
            }
            return values;
        }
        const QStringList nested = outputsOf(entry.packages);
        if (!nested.isEmpty()) {
            return nested;
        }
    }
    return {};
}

// Adds to the simulated farm what the viewers need: settings held in memory, and a path remapping
// that leads the farm's paths into the temporary folder. The remapping and the frame names are
// global sources, so they are withdrawn after each test.
class FarmFramesEndToEnd : public ClientFarmTest {
protected:
    void SetUp() override {
        ClientFarmTest::SetUp();
        // A failed ASSERT in the base set-up only returns from that method, so it has to be asked
        // about here before going on.
        if (HasFatalFailure()) {
            return;
        }
        namespace k = config::constants;
        for (const type::ConfigDetail* detail :
             {&k::configUIJobLimitNJobs, &k::configUIJobLimitNDays, &k::configUIJobLimitLastUpdate,
              &k::configVornSupervisorInformation}) {
            config::ConfigManager::addConfig(::util::newPtr<config::pack::MemoryConfig>(*detail));
        }
        root_ = QString::fromStdString(folder()) + QStringLiteral("/renders");
        // The lambda gets its own copy of the folder instead of the fixture's pointer, so it does
        // not depend on the fixture being alive.
        const QString root = root_;
        ::util::setPathRemappingSource([root] {
            // One pair of prefixes: /show/a.exr becomes <root>/show/a.exr.
            return QVariant::fromValue(type::Table{{QStringLiteral("/show"), root + "/show"}});
        });
    }
    void TearDown() override {
        ::util::setPathRemappingSource({});
        ui::widget::PreviewWidget::setFrameNamesSource({});
        ClientFarmTest::TearDown();
    }

    QString root_;
};

TEST_F(FarmFramesEndToEnd, AFarmJobsFramesShowInEveryViewer) {
    // The job list's fetch of a job with its package and agenda.
    VnQuery query;
    for (const char* field : {"id", "name", "data", "agenda"}) {
        query.fields().push(new VnField(VnString(field)));
    }
    Jobs jobs;
    util::runFullVnjobinfo(query, jobs);
    ASSERT_FALSE(jobs.isEmpty());
    std::shared_ptr<type::VornJob> job;
    QString pattern;
    for (const auto& candidate : jobs) {
        const QStringList outputs = outputsOf(candidate->packages);
        // At least three frames, so that two or more are rendered even though the last is left
        // out.
        if (!outputs.isEmpty() && candidate->agenda.size() >= 3) {
            job = candidate;
            pattern = outputs.first();
            break;
        }
    }
    ASSERT_TRUE(job) << "no job with outputs and frames";
    ASSERT_TRUE(pattern.startsWith(QLatin1String("/show/"))) << pattern.toStdString();
    // Without the marks the replacement below would change nothing, and every frame would get the
    // same path.
    ASSERT_TRUE(pattern.contains(QLatin1String("####")));

    // Its frames as the farm names them; all rendered but the last.
    QStringList frames;
    QStringList names;
    // At most eight frames, to bound the rendering; mid() simply gives fewer when the agenda is
    // shorter.
    for (const type::VornWork& work : job->agenda.mid(0, 8)) {
        names << work.name;
        // Works on a copy because replace() changes the string in place and the pattern is needed
        // for the next frame. A frame named 7 becomes 0007.
        frames << QString(pattern).replace(
            QStringLiteral("####"),
            QStringLiteral("%1").arg(work.name.toInt(), 4, 10, QLatin1Char('0')));
    }
    for (int i = 0; i + 1 < frames.size(); ++i) {
        const QString local = ::util::mapPath(frames[i]);
        // Checked before anything is written, so that a remapping that failed cannot create files
        // outside the temporary folder.
        ASSERT_TRUE(local.startsWith(root_)) << local.toStdString();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(local).path()));
        // Only green changes from frame to frame. Red stays at 0.2, so the colour checks below
        // expect the same reading whichever frame they look at.
        ASSERT_TRUE(vntest::writeOiio(local, 320, 180, {0.2f, 0.05f * i, 0.5f},
                                      OIIO::TypeDesc::HALF, "zip", "linear"));
    }
    const QString notYet = ::util::mapPath(frames.last());

    // The thumbnail grid.
    const QString thumbnailer = config::constants::imageCategoryThumbnailer;
    QGraphicsScene scene;
    ui::widget::ThumbnailViewer viewer;
    viewer.setScene(&scene);
    viewer.resize(900, 600);
    // Made before the images are added, so that their loads are there to be counted.
    vntest::ImageLoadLog loaded;
    image::ImageManager::clearCache(thumbnailer, false);
    viewer.clear();
    viewer.addImages(frames);
    // One load fewer than there are frames, as the last has no file. The viewer must also have no
    // additions pending before its slots are read.
    ASSERT_TRUE(vntest::spinUntil(
        [&] { return loaded.count(thumbnailer) >= frames.size() - 1 && viewer.pendingAdds() == 0; },
        20000));
    vntest::spinFor(50);
    const QString directory = QFileInfo(::util::mapPath(frames.first())).path();
    const auto slotItems = viewer.slotItems(directory);
    ASSERT_EQ(slotItems.size(), frames.size());
    // Linear 0.2 red reads as sRGB ~124: the frame was converted.
    EXPECT_NEAR(slotItems.first()->pixmap().toImage().pixelColor(20, 20).red(), 124, 4);
    // The missing frame keeps its slot, with no picture in it, and its caption gives the local
    // path rather than the farm's.
    EXPECT_EQ(slotItems.last(), nullptr);
    EXPECT_TRUE(viewer.captionItems(directory).last()->toPlainText().endsWith(notYet));

    // The frames tree's thumbnail column.
    QStandardItemModel model;
    for (const QString& frame : frames) {
        model.appendRow(new QStandardItem(frame));
    }
    QTreeView tree;
    tree.setModel(&model);
    // The tree owns the delegate but is not told to use it; the test calls paint() itself and so
    // decides when each row is drawn.
    auto* delegate = new model::FrameThumbnailDelegate(&tree);
    QSignalSpy arrivals(delegate, &model::FrameThumbnailDelegate::updateRequired);
    QImage cell(100, 32, QImage::Format_ARGB32);
    auto paint = [&](int row) {
        // Wiped each time, so that a colour read afterwards comes from this painting and not an
        // earlier one.
        cell.fill(Qt::white);
        QPainter painter(&cell);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 100, 32);
        delegate->paint(&painter, option, model.index(row, 0));
    };
    for (int row = 0; row < frames.size(); ++row) {
        paint(row);
    }
    // All the rows must report back, the one without a file included; only then does painting the
    // first row again show its picture.
    ASSERT_TRUE(vntest::spinUntil([&] { return arrivals.count() >= frames.size(); }, 20000));
    paint(0);
    EXPECT_NEAR(cell.pixelColor(10, 10).red(), 124, 4);
    EXPECT_EQ(delegate->sizeHint({}, {}).height(), 32);

    // The preview, numbered after the job's first frame name.
    ui::widget::PreviewWidget::setFrameNamesSource([names] { return names; });
    ui::widget::PreviewWidget preview;
    preview.setSequence(frames);
    EXPECT_TRUE(preview.isEnabled());
    // For a job whose first frame is 1001 the offset is 1000, which turns position 1 of the
    // sequence into 1001.
    EXPECT_EQ(preview.frameNumberOffset(), names.first().toInt() - 1);
    EXPECT_EQ(preview.previewer()->frameCount(), frames.size());
    EXPECT_EQ(preview.previewer()->currentPath(), ::util::mapPath(frames.first()));
    EXPECT_TRUE(vntest::spinUntil(
        [&] { return preview.previewer()->textureImageSize() == QSize(320, 180); }));
    EXPECT_EQ(preview.findChild<QLabel*>("frameName")->text(),
              QFileInfo(frames.first()).fileName());
    // Positions count from 1, so the number of frames is the last frame itself.
    preview.setFrame(frames.size());
    // The frame not rendered yet shows the missing-artwork picture.
    EXPECT_TRUE(vntest::spinUntil(
        [&] { return preview.previewer()->textureImageSize() == QSize(200, 112); }));
    // The manager is static and outlives the test, so it is emptied here.
    image::FuturisticImageManager::clear();
}

}  // namespace
