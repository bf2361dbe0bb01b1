#include "ui/widget/viewers/ThumbnailViewer.h"

#include <QCache>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QMutexLocker>
#include <QPixmap>
#include <QPointer>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cmath>

#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "exception/Assert.h"
#include "image/ImageData.h"
#include "image/ImageManager.h"
#include "util/PathUtil.h"
#include "util/StringUtil.h"

namespace ui {
namespace widget {

QMutex ThumbnailViewer::itemMutex_;

namespace {

int rounded(qreal value) {
    return int(value + 0.5);
}

QFont captionFont() {
    QFont font = config::InternalConfigManager::font();
    font.setPointSize(10);
    return font;
}

}  // namespace

ThumbnailViewer::ThumbnailViewer(QWidget* parent)
    : QGraphicsView(parent), category_(config::constants::imageCategoryThumbnailer) {
    setRenderHint(QPainter::Antialiasing);
    setRenderHint(QPainter::SmoothPixmapTransform);
    setBackgroundBrush(QBrush(image::util::viewBackground(), Qt::SolidPattern));
    // Loads finished by the decoders come in batches, on this thread; what
    // is announced on this thread itself comes one by one. The check of the
    // latter runs on the decoders' threads too and touches nothing of the
    // viewer there. Its slot belongs to the manager, not to the viewer: a
    // slot the viewer owned was freed as the viewer closed, while a decoder
    // that had already found the connection went on to call it (a crash).
    // Disconnected by the viewer's destructor, the slot lives on until no
    // announcement is under way.
    image::ImageManager* const manager = image::ImageManager::me().get();
    connect(manager, &image::ImageManager::imagesLoadedInBackground, this,
            [this](const image::ImageManager::Arrivals& arrivals) {
                for (const auto& arrival : arrivals) {
                    imageArrived(arrival.first, arrival.second);
                }
            });
    const QThread* const managerThread = manager->thread();
    const QPointer<ThumbnailViewer> viewer(this);
    announcedHere_ = connect(
        manager, &image::ImageManager::imageLoadedInBackground, manager,
        [viewer, managerThread](const QString& category, const QString& path) {
            if (QThread::currentThread() == managerThread && viewer) {
                viewer->imageArrived(category, path);
            }
        },
        Qt::DirectConnection);
}

ThumbnailViewer::~ThumbnailViewer() {
    disconnect(announcedHere_);
    qDeleteAll(retired_);
    deleteUnshownSlots();
}

void ThumbnailViewer::deleteUnshownSlots() {
    // A slot's picture enters the scene only when it arrives, so the scene
    // does not own those still waiting: without this each update cleared
    // before its pictures came would leave one item per frame behind.
    qDeleteAll(unshown_);
    unshown_.clear();
}

void ThumbnailViewer::setThumbnailWidth(int width) {
    thumbnailWidth_ = width;
}

void ThumbnailViewer::clear() {
    holdPaints(false);
    arrivals_.clear();
    pendingAdds_.clear();
    pendingAddsDone_ = 0;
    ++addGeneration_;
    // Before the scene's items leave it, when those outside it are still
    // the ones never shown.
    deleteUnshownSlots();
    if (QGraphicsScene* shown = scene()) {
        // Deleting a thousand frames' items at once (their captions' text
        // documents above all) would hold the GUI thread for tens of ms:
        // they leave the scene now and are deleted a slice at a time. Taken
        // out in the reverse of their order in the scene, each leaves from
        // the end of its lists.
        shown->setItemIndexMethod(QGraphicsScene::NoIndex);
        const bool dropping = !retired_.isEmpty();
        const auto retire = [this, shown](QGraphicsItem* item) {
            if (item && item->scene() == shown) {
                shown->removeItem(item);
                retired_.append(item);
            }
        };
        const QList<QGraphicsItem*> shownItems = shown->items(Qt::AscendingOrder);
        for (auto it = shownItems.crbegin(); it != shownItems.crend(); ++it) {
            if (!(*it)->parentItem()) {
                retire(*it);
            }
        }
        shown->clear();
        if (!dropping && !retired_.isEmpty()) {
            QTimer::singleShot(0, this, &ThumbnailViewer::dropRetired);
        }
    }
    pixmapItems_.clear();
    captionItems_.clear();
    headerItems_.clear();
    directoryNames_.clear();
    pathIndices_.clear();
    columnCount_ = -1;
    laidOutHeight_ = 0;
    image::ImageManager::clearImageThreadPool(category_);
}

void ThumbnailViewer::dropRetired() {
    QElapsedTimer slice;
    slice.start();
    while (!retired_.isEmpty() && slice.elapsed() < dropSliceMs) {
        delete retired_.takeLast();
    }
    if (!retired_.isEmpty()) {
        QTimer::singleShot(0, this, &ThumbnailViewer::dropRetired);
    }
}

void ThumbnailViewer::addImage(const QString& given) {
    const QString path = ::util::mapPath(given);
    const QFileInfo info(path);
    const QString directory = info.path();
    const bool exists = info.exists();
    QGraphicsScene* const scene = this->scene();
    VN_ASSERT(scene != nullptr, QStringLiteral("The thumbnail viewer has no scene"));
    // Every layout moves every item: the scene's spatial index would be
    // rebuilt over and over (hundreds of ms per event-loop turn with a
    // thousand frames), while a linear look-up of what a repaint shows costs
    // microseconds.
    if (scene->itemIndexMethod() != QGraphicsScene::NoIndex) {
        scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    }
    {
        QMutexLocker lock(&itemMutex_);
        if (!headerItems_.contains(directory)) {
            QStringList directories = directoryNames_.keys();
            directories.append(directory);
            const QStringList names = ::util::uniqueDirectories(directories);
            directoryNames_.clear();
            for (int i = 0; i < directories.size(); ++i) {
                directoryNames_.insert(directories[i], names.value(i));
            }
            auto* header = new QGraphicsTextItem();
            header->setPlainText(directoryNames_.value(directory) + QLatin1Char(':'));
            header->setDefaultTextColor(Qt::white);
            header->setPos(0, laidOutHeight_ + thumbnailWidth_);
            header->setVisible(false);
            headerItems_.insert(directory, header);
            scene->addItem(header);
        }
        QList<QGraphicsPixmapItem*>& slotList = pixmapItems_[directory];
        if (exists) {
            pathIndices_.insert(path, slotList.size());
            QGraphicsPixmapItem* item =
                util::createPixmapItemFromImage(category_, path, thumbnailWidth_);
            item->setPos(0, height() + thumbnailWidth_);
            item->setScale(double(thumbnailWidth_) / std::max(1, item->pixmap().width()));
            if (image::ImageManager::ready(category_, path)) {
                // Ready already (shown before, or loaded for another
                // category): no load runs, so no announcement would ever
                // put it in.
                scene->addItem(item);
            } else {
                // Kept out of the scene: the slot shows a picture once it
                // has arrived (placeArrival puts it in).
                unshown_.insert(item);
            }
            slotList.append(item);
        } else {
            slotList.append(nullptr);
        }
        auto* caption = new QGraphicsTextItem();
        QTextCursor cursor(caption->document());
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        cursor.setBlockFormat(centred);
        if (exists) {
            cursor.insertText(info.fileName());
        } else {
            cursor.insertText(QStringLiteral("Missing artwork\n"));
            QTextBlockFormat left;
            left.setAlignment(Qt::AlignLeft);
            cursor.insertBlock(left);
            cursor.insertText(path);
            caption->setTextInteractionFlags(Qt::TextSelectableByMouse);
        }
        caption->setDefaultTextColor(Qt::white);
        // The layout's font from the start: its text is laid out here, a
        // frame at a time, rather than all at once by the layout.
        caption->setFont(captionFont());
        caption->setTextWidth(thumbnailWidth_);
        caption->setPos(0, laidOutHeight_ + thumbnailWidth_);
        captionItems_[directory].append(caption);
        scene->addItem(caption);
    }
    scheduleLayout();
}

void ThumbnailViewer::addImages(const QStringList& paths) {
    const bool idle = pendingAdds() == 0;
    pendingAdds_ += paths;
    if (idle) {
        // What is added waits below the view until the last slice lays it
        // out, so the view is not painted meanwhile: each paint looks at
        // every item of the scene, and the fill would pay for it after every
        // slice, ever more as the items grow.
        holdPaints(true);
        const quint64 generation = addGeneration_;
        QTimer::singleShot(0, this, [this, generation]() {
            if (generation == addGeneration_) {
                addSlice();
            }
        });
    }
}

void ThumbnailViewer::addSlice() {
    QElapsedTimer slice;
    slice.start();
    while (pendingAddsDone_ < pendingAdds_.size() && slice.elapsed() < sliceMs) {
        addImage(pendingAdds_[pendingAddsDone_++]);
    }
    if (pendingAddsDone_ < pendingAdds_.size()) {
        const quint64 generation = addGeneration_;
        QTimer::singleShot(0, this, [this, generation]() {
            if (generation == addGeneration_) {
                addSlice();
            }
        });
        return;
    }
    pendingAdds_.clear();
    pendingAddsDone_ = 0;
    layoutThumbnails(true);
    holdPaints(false);
}

void ThumbnailViewer::holdPaints(bool hold) {
    if (hold == paintsHeld_) {
        return;
    }
    paintsHeld_ = hold;
    if (hold) {
        // The cleared view is shown before the fill starts.
        viewport()->repaint();
    }
    viewport()->setUpdatesEnabled(!hold);
}

void ThumbnailViewer::scheduleLayout() {
    columnCount_ = -1;  // the next layout, forced or not, runs
    if (layoutScheduled_) {
        return;
    }
    layoutScheduled_ = true;
    QTimer::singleShot(0, this, [this]() {
        if (layoutScheduled_ && pendingAdds() == 0) {
            layoutThumbnails(true);
        }
        // While addImages() runs, its last slice lays out.
        layoutScheduled_ = false;
    });
}

void ThumbnailViewer::layoutThumbnails(bool force) {
    if (pixmapItems_.isEmpty()) {
        return;
    }
    const int cell = thumbnailWidth_ + spacing_;
    const int columns = std::max(1, width() / cell);
    if (!force && columns == columnCount_) {
        return;
    }
    layoutScheduled_ = false;
    columnCount_ = columns;
    ++layoutCount_;
    // Moving every item would move it in a spatial index too: the index is
    // made again once they are placed.
    if (scene()) {
        scene()->setItemIndexMethod(QGraphicsScene::NoIndex);
    }
    const QFont font = captionFont();
    const bool withHeaders = headerItems_.size() > 1;
    int y = 0;
    int headersPlaced = 0;
    for (auto dir = pixmapItems_.constBegin(); dir != pixmapItems_.constEnd(); ++dir) {
        const QString& directory = dir.key();
        const int n = dir.value().size();
        QGraphicsTextItem* header = nullptr;
        {
            QMutexLocker lock(&itemMutex_);
            header = headerItems_.value(directory);
        }
        if (header) {
            header->setVisible(withHeaders);
        }
        if (withHeaders && header) {
            const int top = headersPlaced > 0 ? y + 50 : y;
            header->setDefaultTextColor(Qt::white);
            header->setFont(font);
            header->setZValue(10000);
            header->setPos(0, top);
            ++headersPlaced;
            y = top + rounded(header->sceneBoundingRect().height());
        }
        const int lastRow = n > 0 ? (n - 1) / columns : -1;
        for (int row = 0; row <= lastRow; ++row) {
            int x = 0;
            int rowHeight = 0;
            for (int k = row * columns; k < row * columns + columns && k < n; ++k) {
                QGraphicsPixmapItem* picture = nullptr;
                QGraphicsTextItem* caption = nullptr;
                {
                    QMutexLocker lock(&itemMutex_);
                    picture = pixmapItems_[directory].value(k);
                    caption = captionItems_[directory].value(k);
                }
                int pictureHeight = 0;
                if (picture) {
                    picture->setPos(x, y);
                    pictureHeight = int(picture->pixmap().height() * picture->scale());
                }
                if (caption) {
                    caption->setPos(x, y + pictureHeight - 3);
                    if (caption->font() != font) {
                        caption->setFont(font);
                    }
                    rowHeight = std::max(
                        rowHeight, rounded(caption->sceneBoundingRect().height()) + pictureHeight);
                }
                x += cell;
            }
            y += rowHeight + 5;
        }
    }
    laidOutHeight_ = y;
    if (scene()) {
        scene()->setSceneRect(0, 0, columns * cell, y);
        if (pendingAdds() == 0) {
            // Placed: a paint, or an arrival's repaint, then looks only at
            // the items it shows, not at every item of a thousand frames.
            scene()->setItemIndexMethod(QGraphicsScene::BspTreeIndex);
        }
    }
}

void ThumbnailViewer::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    layoutThumbnails(false);
}

void ThumbnailViewer::imageArrived(const QString& category, const QString& path) {
    if (category != category_) {
        return;
    }
    // Announcements come in bursts (a pool of decoders); they are put in a
    // slice at a time so that the GUI thread keeps answering.
    arrivals_.append(path);
    if (arrivals_.size() == 1) {
        QTimer::singleShot(0, this, &ThumbnailViewer::placeArrivals);
    }
}

void ThumbnailViewer::placeArrivals() {
    QElapsedTimer slice;
    slice.start();
    int done = 0;
    while (done < arrivals_.size() && slice.elapsed() < sliceMs) {
        placeArrival(arrivals_[done++]);
    }
    arrivals_.erase(arrivals_.begin(), arrivals_.begin() + done);
    if (!arrivals_.isEmpty()) {
        QTimer::singleShot(0, this, &ThumbnailViewer::placeArrivals);
    }
}

void ThumbnailViewer::placeArrival(const QString& path) {
    const auto found = pathIndices_.constFind(path);
    if (found == pathIndices_.constEnd() || !scene()) {
        return;
    }
    const int index = found.value();
    const QString directory = QFileInfo(path).path();
    bool heightChanged = false;
    {
        QMutexLocker lock(&itemMutex_);
        QList<QGraphicsPixmapItem*>& slotList = pixmapItems_[directory];
        if (index < 0 || index >= slotList.size()) {
            return;
        }
        QGraphicsPixmapItem* old = slotList[index];
        QGraphicsPixmapItem* item =
            util::createPixmapItemFromImage(category_, path, thumbnailWidth_);
        item->setScale(double(thumbnailWidth_) / std::max(1, item->pixmap().width()));
        if (old) {
            // The new picture takes its slot's place in the grid at once.
            item->setPos(old->pos());
            heightChanged = int(old->pixmap().height() * old->scale()) !=
                            int(item->pixmap().height() * item->scale());
            if (old->scene()) {
                old->scene()->removeItem(old);
            }
            unshown_.remove(old);
            delete old;
        } else {
            item->setPos(width(), height());
        }
        slotList[index] = item;
        scene()->addItem(item);
        QRectF rect = scene()->sceneRect();
        if (rect.height() < height()) {
            rect.setHeight(height());
            scene()->setSceneRect(rect);
        }
    }
    if (heightChanged) {
        // A picture of another shape than its placeholder: its row is laid
        // out again, with the rest, once this batch of arrivals is handled.
        scheduleLayout();
    }
}

QList<QGraphicsPixmapItem*> ThumbnailViewer::slotItems(const QString& directory) const {
    return pixmapItems_.value(directory);
}

QList<QGraphicsTextItem*> ThumbnailViewer::captionItems(const QString& directory) const {
    return captionItems_.value(directory);
}

QGraphicsTextItem* ThumbnailViewer::headerItem(const QString& directory) const {
    return headerItems_.value(directory);
}

namespace util {

namespace {

// Costs in KiB: a QCache cost is an int.
constexpr int kDefaultPixmapCacheKib = 64 * 1024;

// Every path a viewer showed over a day of choosing jobs would otherwise
// stay here for the life of the process.
QCache<QString, QPixmap>& pixmapCache() {
    static QCache<QString, QPixmap> cache(kDefaultPixmapCacheKib);
    return cache;
}

int pixmapCostKib(const QPixmap& pixmap) {
    const qint64 bytes = qint64(pixmap.width()) * pixmap.height() * std::max(1, pixmap.depth()) / 8;
    return int(std::max<qint64>(1, (bytes + 1023) / 1024));
}

}  // namespace

QGraphicsPixmapItem* createPixmapItemFromImage(const QString& category, const QString& path,
                                               int width) {
    const QImage picture = image::ImageManager::image(category, path, unsigned(width), false);
    const QPixmap made = QPixmap::fromImage(picture);
    VN_ASSERT(!made.isNull(),
              QStringLiteral("Could not create pixmap from image %1 in category %2 at width %3")
                  .arg(path, category)
                  .arg(width));
    // A picture larger than the whole cache is not kept (QCache deletes it).
    pixmapCache().insert(path, new QPixmap(made), pixmapCostKib(made));
    return new QGraphicsPixmapItem(made);
}

void setPixmapCacheLimit(qint64 bytes) {
    pixmapCache().setMaxCost(int(std::clamp<qint64>(bytes / 1024, 1, INT_MAX)));
}

qint64 pixmapCacheLimit() {
    return qint64(pixmapCache().maxCost()) * 1024;
}

qint64 pixmapCacheBytes() {
    return qint64(pixmapCache().totalCost()) * 1024;
}

int pixmapCacheCount() {
    return pixmapCache().count();
}

bool pixmapCached(const QString& path) {
    return pixmapCache().contains(path);
}

}  // namespace util

}  // namespace widget
}  // namespace ui
