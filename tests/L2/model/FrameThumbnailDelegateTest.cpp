// The frames tree's thumbnail column: black placeholders while the reader
// works, one read per path, pictures scaled to the row height on arrival.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPixmap>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <memory>

#include "EventLoopHelpers.h"
#include "TempFolder.h"
#include "TestImages.h"
#include "image/FuturisticImageManager.h"
#include "model/FrameThumbnailDelegate.h"

namespace {

using image::FuturisticImageManager;
using model::FrameThumbnailDelegate;

/// Counts the repaint requests of a window.
struct UpdateRequests : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Paint) {
            ++count;
        }
        return false;
    }
};

class FrameThumbnailDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        FuturisticImageManager::clear();
        view_ = std::make_unique<QTreeView>();
        view_->setModel(&model_);
        delegate_ = new FrameThumbnailDelegate(view_.get());
        view_->setItemDelegateForColumn(0, delegate_);
    }
    QString png(const char* name, int w, int h, QColor color) {
        const QString path = QString::fromStdString(temp_.file(name));
        EXPECT_TRUE(vntest::writeQt(path, w, h, color, "PNG"));
        return path;
    }
    int addRow(const QString& text) {
        model_.appendRow(new QStandardItem(text));
        return model_.rowCount() - 1;
    }
    /// Paints row `row` into a 100 x 32 cell and returns the cell.
    QImage paintRow(int row, bool selected = false, FrameThumbnailDelegate* delegate = nullptr) {
        QImage canvas(100, 32, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 100, 32);
        option.palette = view_->palette();
        option.state =
            QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
        (delegate ? delegate : delegate_)->paint(&painter, option, model_.index(row, 0));
        painter.end();
        return canvas;
    }

    vntest::TempFolder temp_{"delegate"};
    QStandardItemModel model_;
    std::unique_ptr<QTreeView> view_;
    FrameThumbnailDelegate* delegate_ = nullptr;
};

TEST_F(FrameThumbnailDelegateTest, EmptyPathsDrawNothingAndReadNothing) {
    const int row = addRow(QString());
    const int reads = FuturisticImageManager::startedReads();
    const QImage cell = paintRow(row);
    EXPECT_EQ(cell.pixelColor(5, 5), QColor(Qt::white));
    EXPECT_EQ(FuturisticImageManager::startedReads(), reads);
}

TEST_F(FrameThumbnailDelegateTest, PlaceholderThenThePictureAtTheRowHeight) {
    const QString path = png("wide.png", 200, 100, Qt::green);
    const int row = addRow(path);
    const int twin = addRow(path);  // two rows, one path: one entry, one read
    QSignalSpy updates(delegate_, &FrameThumbnailDelegate::updateRequired);
    const int reads = FuturisticImageManager::startedReads();

    QImage cell = paintRow(row);
    EXPECT_EQ(cell.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(cell.pixelColor(55, 31), QColor(Qt::black));
    EXPECT_EQ(cell.pixelColor(57, 5), QColor(Qt::white));  // 56 x 32 at the top left
    EXPECT_EQ(delegate_->sizeHint({}, {}), QSize(56, 32));
    paintRow(row);
    paintRow(twin);
    EXPECT_EQ(FuturisticImageManager::startedReads(), reads + 1);
    EXPECT_EQ(updates.count(), 0) << "the picture never arrives within paint";

    ASSERT_TRUE(vntest::spinUntil([&] { return updates.count() == 1; }, 10000));
    vntest::spinFor(20);
    EXPECT_EQ(updates.count(), 1);
    EXPECT_EQ(delegate_->sizeHint({}, {}), QSize(64, 32));  // 200 x 100 in a 32-pixel row
    cell = paintRow(row);
    EXPECT_EQ(cell.pixelColor(10, 10), QColor(Qt::green));
    EXPECT_EQ(cell.pixelColor(63, 31), QColor(Qt::green));
    EXPECT_EQ(cell.pixelColor(66, 10), QColor(Qt::white));

    // A new path puts the hint back to the placeholder's until it arrives.
    const int other = addRow(png("other.png", 100, 100, Qt::blue));
    paintRow(other);
    EXPECT_EQ(delegate_->sizeHint({}, {}), QSize(56, 32));

    // After a reset every row asks again (answered from the reader's cache).
    ASSERT_TRUE(vntest::spinUntil([&] { return updates.count() == 2; }, 10000));
    delegate_->resetCache();
    EXPECT_EQ(delegate_->sizeHint({}, {}), QSize(32, 32));
    cell = paintRow(row);
    EXPECT_EQ(cell.pixelColor(10, 10), QColor(Qt::black));
    EXPECT_EQ(FuturisticImageManager::startedReads(), reads + 2);
    ASSERT_TRUE(vntest::spinUntil([&] { return updates.count() == 3; }, 10000));
    EXPECT_EQ(paintRow(row).pixelColor(10, 10), QColor(Qt::green));
}

TEST_F(FrameThumbnailDelegateTest, SelectedCellsAreTintedAndNoTextIsDrawn) {
    const QString path = png("sel.png", 64, 32, Qt::white);
    const int row = addRow(path);
    QSignalSpy updates(delegate_, &FrameThumbnailDelegate::updateRequired);
    paintRow(row);
    ASSERT_TRUE(vntest::spinUntil([&] { return updates.count() == 1; }, 10000));
    const QImage plain = paintRow(row);
    const QImage selected = paintRow(row, true);
    EXPECT_EQ(plain.pixelColor(10, 10), QColor(Qt::white));
    EXPECT_NE(selected.pixelColor(10, 10), QColor(Qt::white)) << "no selection tint";
    EXPECT_EQ(selected.pixelColor(80, 10), QColor(Qt::white)) << "nothing beside the picture";
}

TEST_F(FrameThumbnailDelegateTest, ADestroyedDelegateIgnoresLateArrivals) {
    // A delegate of a shown view asks for a picture and is destroyed before
    // the picture can arrive (no event is processed in between). The
    // fixture's delegate, on its hidden view, asks for the same read and is
    // the witness that the picture did arrive afterwards: the shown view
    // must not be asked to repaint by the destroyed delegate's arrival.
    const QString path = png("late.png", 1600, 800, Qt::red);
    const int row = addRow(path);
    QTreeView shown;
    shown.setModel(&model_);
    shown.resize(200, 100);
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    vntest::spinFor(100);  // the first paint and layout of the shown view
    UpdateRequests requests;
    shown.installEventFilter(&requests);

    auto* late = new FrameThumbnailDelegate(&shown);
    QSignalSpy witness(delegate_, &FrameThumbnailDelegate::updateRequired);
    const int reads = FuturisticImageManager::startedReads();
    paintRow(row, false, late);
    paintRow(row);
    EXPECT_EQ(FuturisticImageManager::startedReads(), reads + 1) << "one read for both";
    delete late;

    ASSERT_TRUE(vntest::spinUntil([&] { return witness.count() == 1; }, 10000));
    vntest::spinFor(30);
    EXPECT_EQ(requests.count, 0) << "the destroyed delegate's arrival repainted its view";
    EXPECT_EQ(paintRow(row).pixelColor(10, 10), QColor(Qt::red)) << "the witness's picture";
}

TEST_F(FrameThumbnailDelegateTest, AnUnreadableFrameIsAskedForAgainLater) {
    const QString path = QString::fromStdString(temp_.file("notyet.png"));
    const int row = addRow(path);
    QSignalSpy updates(delegate_, &FrameThumbnailDelegate::updateRequired);
    const int reads = FuturisticImageManager::startedReads();
    paintRow(row);
    ASSERT_TRUE(vntest::spinUntil([&] { return updates.count() == 1; }, 10000));
    paintRow(row);
    EXPECT_EQ(FuturisticImageManager::startedReads(), reads + 1) << "retried too soon";
    // A reset (the frame model rebuilt) asks again, and the frame is there.
    ASSERT_TRUE(vntest::writeQt(path, 64, 32, Qt::cyan, "PNG"));
    delegate_->resetCache();
    paintRow(row);
    ASSERT_TRUE(vntest::spinUntil([&] { return updates.count() == 2; }, 10000));
    EXPECT_EQ(paintRow(row).pixelColor(10, 10), QColor(Qt::cyan));
}

}  // namespace
