// The Thumbnails and Preview panes on docks of their own (offscreen) over a
// context of their own: a job's frames reach the grid and the previewer,
// the context's current frame plays, a newer job replaces an older one
// (late pictures of the older one included), and a hidden pane does no
// image work until its dock is shown. The frames are the test's own; the
// simulated farm answers the data-model manager's first question (its
// running instances).
#include <gtest/gtest.h>

#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QMainWindow>
#include <QOpenGLWidget>
#include <QSignalSpy>
#include <QSlider>
#include <QVBoxLayout>
#include <memory>

#include "ClientFarmFixture.h"
#include "EventLoopHelpers.h"
#include "TestImages.h"
#include "config/Constants.h"
#include "context/FarmContext.h"
#include "image/ImageManager.h"
#include "model/DataModelManager.h"
#include "model/FrameItem.h"
#include "model/FrameModel.h"
#include "type/VornJob.h"
#include "ui/DockScrolling.h"
#include "ui/panes/ImagePanes.h"
#include "ui/widget/viewers/PreviewWidget.h"
#include "ui/widget/viewers/Previewer.h"
#include "ui/widget/viewers/ThumbnailViewer.h"
#include "util/StringUtil.h"

namespace {

using ui::panes::ImagePanes;
using vntest::spinFor;
using vntest::spinUntil;

const QString thumbnailer = config::constants::imageCategoryThumbnailer;

class ImagePanesTest : public ClientFarmTest {
protected:
    void SetUp() override {
        ClientFarmTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        image::ImageManager::clearCache(thumbnailer, true);
        thumbnailsDock_ = new QDockWidget(QStringLiteral("Thumbnails"), &window_);
        auto* grid = new QWidget;
        auto* layout = new QVBoxLayout(grid);
        viewer_ = new ui::widget::ThumbnailViewer;
        slider_ = new QSlider(Qt::Horizontal);
        slider_->setRange(120, 800);
        slider_->setValue(200);
        layout->addWidget(viewer_);
        layout->addWidget(slider_);
        thumbnailsDock_->setWidget(grid);
        previewDock_ = new QDockWidget(QStringLiteral("Preview"), &window_);
        previewContents_ = new QWidget;
        previewDock_->setWidget(previewContents_);
        window_.setCentralWidget(new QWidget);
        window_.addDockWidget(Qt::BottomDockWidgetArea, thumbnailsDock_);
        window_.addDockWidget(Qt::RightDockWidgetArea, previewDock_);
        window_.resize(1400, 900);
        panes_ = std::make_unique<ImagePanes>(
            &context_,
            ImagePanes::Widgets{thumbnailsDock_, viewer_, slider_, previewDock_, previewContents_});
        window_.show();
        ASSERT_TRUE(spinUntil([&] { return !viewer_->visibleRegion().isEmpty(); }, 5000));
    }

    void TearDown() override {
        panes_.reset();
        if (viewer_ != nullptr) {
            viewer_->clear();
        }
        image::ImageManager::clearCache(thumbnailer, true);
        ClientFarmTest::TearDown();
    }

    // A job whose work items name one frame each in a folder of its own;
    // the frames from `rendered` on are not rendered yet.
    std::shared_ptr<type::VornJob> job(int id, int frames, int rendered) {
        auto made = std::make_shared<type::VornJob>();
        made->id = id;
        const QString dir = jobFolder(id);
        QDir().mkpath(dir);
        for (int i = 0; i < frames; ++i) {
            const QString path =
                QStringLiteral("%1/beauty.%2.png").arg(dir).arg(i + 1, 4, 10, QLatin1Char('0'));
            if (i < rendered) {
                EXPECT_TRUE(vntest::writeQt(path, 64, 36, colour(id), "PNG"));
            }
            type::VornWork work;
            work.id = i + 1;
            work.name = QString::number(i + 1);
            work.result = QStringLiteral("(outputPaths=%1)").arg(path);
            made->agenda << work;
        }
        return made;
    }
    static QColor colour(int id) { return QColor::fromHsv(id * 40 % 360, 200, 220); }
    QString jobFolder(int id) const {
        return QStringLiteral("%1/job%2").arg(QString::fromStdString(folder())).arg(id);
    }
    // The grid's group of the job's frames.
    QString group(int id) const {
        return QFileInfo(::util::mapPath(jobFolder(id) + QStringLiteral("/x.png"))).path();
    }

    // What the window does for a job read again: its frame model, then the panes.
    void select(const std::shared_ptr<type::VornJob>& selected) {
        model::DataModelManager::updateFrames(selected);
        panes_->showFrames();
    }

    // The grid holds the job's slots, every one added.
    bool gridFilled(int id, int frames) const {
        return viewer_->pendingAdds() == 0 && viewer_->slotItems(group(id)).size() == frames;
    }
    // The pictures of the first `rendered` slots have arrived (in the
    // job's colour, at the grid's width), the other slots have none.
    bool picturesIn(int id, int rendered) const {
        const auto items = viewer_->slotItems(group(id));
        for (int i = 0; i < items.size(); ++i) {
            if ((i < rendered) != (items[i] != nullptr)) {
                return false;
            }
            if (items[i] != nullptr) {
                const QImage picture = items[i]->pixmap().toImage();
                if (picture.width() != viewer_->thumbnailWidth() ||
                    picture.pixel(picture.width() / 2, picture.height() / 2) != colour(id).rgb()) {
                    return false;
                }
            }
        }
        return items.size() >= rendered;
    }
    QString framePath(int id, int number) const {
        return ::util::mapPath(QStringLiteral("%1/beauty.%2.png")
                                   .arg(jobFolder(id))
                                   .arg(number, 4, 10, QLatin1Char('0')));
    }

    context::FarmContext context_;
    QMainWindow window_;
    QDockWidget* thumbnailsDock_ = nullptr;
    ui::widget::ThumbnailViewer* viewer_ = nullptr;
    QSlider* slider_ = nullptr;
    QDockWidget* previewDock_ = nullptr;
    QWidget* previewContents_ = nullptr;
    std::unique_ptr<ImagePanes> panes_;
};

TEST_F(ImagePanesTest, AJobsFramesFillTheGridAndThePreviewerWhichPlaysTheCurrentFrame) {
    const auto shown = job(7, 6, 5);
    select(shown);
    ASSERT_TRUE(spinUntil([&] { return gridFilled(7, 6) && picturesIn(7, 5); }, 15000))
        << viewer_->slotItems(group(7)).size() << " slots, " << viewer_->pendingAdds() << " to add";
    EXPECT_FALSE(panes_->thumbnailsOutdated());

    // The previewer holds the frames in row order.
    ui::widget::PreviewWidget* preview = panes_->previewWidget();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(ui::dockContents(previewDock_), preview);
    const QStringList paths = model::DataModelManager::frameModel()->framePaths();
    ASSERT_EQ(paths.size(), 6);
    EXPECT_EQ(preview->sequence(), paths);
    EXPECT_FALSE(panes_->previewOutdated());
    // The frame the context chooses plays; a frame of no image changes nothing.
    context_.setCurrentFrame(std::make_shared<model::FrameItem>(
        QList<QVariant>{}, QStringLiteral("4"), paths[3], 7, nullptr));
    EXPECT_EQ(preview->previewer()->currentFrame(), 3);
    context_.setCurrentFrame(std::make_shared<model::FrameItem>(
        QList<QVariant>{}, QStringLiteral("9"), QStringLiteral("/elsewhere/x.png"), 7, nullptr));
    EXPECT_EQ(preview->previewer()->currentFrame(), 3);

    // A released size slider: the grid again at the new width.
    const int layouts = viewer_->layoutCount();
    slider_->setValue(320);
    emit slider_->sliderReleased();
    EXPECT_EQ(viewer_->thumbnailWidth(), 200) << "applied 100 ms later";
    ASSERT_TRUE(spinUntil(
        [&] {
            return viewer_->thumbnailWidth() == 320 && viewer_->layoutCount() > layouts &&
                   gridFilled(7, 6) && picturesIn(7, 5);
        },
        15000));
}

TEST_F(ImagePanesTest, ANewerJobReplacesTheOlderOneAndTheOlderOnesLatePicturesAreDropped) {
    // Selected before the first one's run even began: it never starts.
    select(job(1, 40, 40));
    ASSERT_GT(viewer_->pendingAdds(), 0);
    const auto older = job(2, 800, 800);
    const auto newer = job(3, 8, 8);
    select(older);
    // The older job's run is under way, its pictures on their way.
    ASSERT_TRUE(spinUntil([&] { return !viewer_->slotItems(group(2)).isEmpty(); }, 15000));
    ASSERT_GT(viewer_->pendingAdds(), 0) << "the run ended within one slice";
    select(newer);
    ASSERT_TRUE(spinUntil([&] { return gridFilled(3, 8) && picturesIn(3, 8); }, 15000));
    // A picture of the older job announced after the newer one was shown,
    // then whatever of its loads was still running.
    emit image::ImageManager::me()->imageLoadedInBackground(thumbnailer, framePath(2, 1));
    spinFor(300);

    EXPECT_TRUE(viewer_->slotItems(group(1)).isEmpty());
    EXPECT_TRUE(viewer_->slotItems(group(2)).isEmpty());
    const auto newerSlots = viewer_->slotItems(group(3));
    ASSERT_EQ(newerSlots.size(), 8);
    int pictures = 0;
    for (QGraphicsItem* item : viewer_->scene()->items()) {
        if (auto* picture = qgraphicsitem_cast<QGraphicsPixmapItem*>(item)) {
            ++pictures;
            EXPECT_TRUE(newerSlots.contains(picture)) << "a picture in no slot of the newer job";
        }
    }
    EXPECT_EQ(pictures, 8);
    EXPECT_EQ(panes_->previewWidget()->sequence(),
              model::DataModelManager::frameModel()->framePaths());
    EXPECT_TRUE(panes_->previewWidget()->sequence().first().contains(QStringLiteral("/job3/")));
}

TEST_F(ImagePanesTest, AHiddenPaneDoesNoImageWorkUntilItsDockShows) {
    QStringList loads;
    const QString ours = QString::fromStdString(folder());
    QObject::connect(image::ImageManager::me().get(), &image::ImageManager::imageLoadedInBackground,
                     &window_, [&](const QString& category, const QString& path) {
                         if (path.contains(ours)) {
                             loads << category;
                         }
                     });
    thumbnailsDock_->hide();
    previewDock_->hide();
    ASSERT_EQ(panes_->previewWidget(), nullptr);
    const int layouts = viewer_->layoutCount();
    select(job(5, 6, 6));
    spinFor(300);
    EXPECT_TRUE(viewer_->slotItems(group(5)).isEmpty());
    EXPECT_EQ(viewer_->pendingAdds(), 0);
    EXPECT_EQ(viewer_->layoutCount(), layouts);
    EXPECT_TRUE(panes_->thumbnailsOutdated());
    // No previewer is made for the job: an OpenGL widget in the window has
    // the whole window composed through OpenGL at every repaint. Its frames
    // wait for the dock.
    EXPECT_EQ(panes_->previewWidget(), nullptr);
    EXPECT_EQ(window_.findChild<QOpenGLWidget*>(), nullptr);
    EXPECT_TRUE(panes_->previewOutdated());
    EXPECT_TRUE(loads.isEmpty()) << loads.join(", ").toStdString();

    // Shown, each pane gets the job's frames.
    thumbnailsDock_->show();
    ASSERT_TRUE(spinUntil([&] { return gridFilled(5, 6) && picturesIn(5, 6); }, 15000));
    EXPECT_FALSE(panes_->thumbnailsOutdated());
    EXPECT_TRUE(loads.contains(thumbnailer));
    previewDock_->show();
    ASSERT_TRUE(spinUntil(
        [&] { return panes_->previewWidget() && !panes_->previewWidget()->sequence().isEmpty(); },
        5000));
    EXPECT_EQ(panes_->previewWidget()->sequence(),
              model::DataModelManager::frameModel()->framePaths());
    EXPECT_FALSE(panes_->previewOutdated());

    // Hidden again the previewer is gone; shown, a new one plays the frames.
    previewDock_->hide();
    EXPECT_EQ(panes_->previewWidget(), nullptr);
    EXPECT_EQ(previewDock_->widget(), previewContents_);
    previewDock_->show();
    ASSERT_TRUE(spinUntil([&] { return panes_->previewWidget() != nullptr; }, 5000));
    EXPECT_EQ(panes_->previewWidget()->sequence(),
              model::DataModelManager::frameModel()->framePaths());
}

}  // namespace
