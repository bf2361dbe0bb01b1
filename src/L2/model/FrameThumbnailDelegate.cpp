#include "model/FrameThumbnailDelegate.h"

#include <asyncfuture.h>

#include <QMutexLocker>
#include <QPainter>
#include <QTreeView>

#include "image/FuturisticImageManager.h"
#include "image/Image.h"
#include "util/StringUtil.h"

namespace model {

FrameThumbnailDelegate::FrameThumbnailDelegate(QTreeView* view)
    : QItemDelegate(view), currentSize_(placeholderSize()), view_(view) {}

FrameThumbnailDelegate::~FrameThumbnailDelegate() = default;

void FrameThumbnailDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    if (!index.isValid() || !index.model()) {
        return;
    }
    const QString path = ::util::mapPath(index.model()->data(index, Qt::DisplayRole).toString());
    if (path.isEmpty()) {
        return;
    }
    QStyleOptionViewItem cell(option);
    cell.decorationAlignment = Qt::AlignLeft;

    bool known = false;
    bool retry = false;
    {
        QMutexLocker lock(&mutex_);
        known = cache_.contains(path);
        const auto standIn = standIns_.constFind(path);
        retry = standIn != standIns_.constEnd() && standIn.value().hasExpired(retryIntervalMs);
        // With its entry gone the path counts as known and not expired, so repaints during the new
        // read start no second one.
        if (retry) {
            standIns_.remove(path);
        }
    }
    if (!known || retry) {
        const QFuture<QImage> future = image::FuturisticImageManager::read(path);
        // Copied for the continuation, which runs after this cell's option is gone.
        const int height = cell.rect.height();
        // Tied to the delegate: once it is gone the continuation never runs.
        AsyncFuture::observe(future).context(this, [this, future, path, height]() {
            QImage picture;
            try {
                picture = future.result();
            } catch (...) {
                return;  // the reader logged it; the placeholder stays
            }
            // Asked of the picture as it was read, before scaling replaces it with a new image.
            const bool standIn = image::Image::isPlaceholder(picture);
            // Width follows the aspect ratio: 1920x1080 at height 32 gives 56.9, rounded to 57.
            // The checks prevent a division by zero, and qMax keeps a very narrow picture one
            // pixel wide.
            if (!picture.isNull() && height > 0 && picture.height() > 0) {
                const int width = qRound(double(picture.width()) * height / picture.height());
                picture = picture.scaled(qMax(1, width), height, Qt::IgnoreAspectRatio,
                                         Qt::FastTransformation);
            }
            store(path, QPixmap::fromImage(picture), standIn);
            if (view_) {
                view_->viewport()->update();
            }
        });
        // The placeholder also marks the path as known, which stops the next paint from reading it
        // again. On a retry the old picture stays until the new one lands.
        if (!known) {
            QPixmap placeholder(placeholderSize());
            placeholder.fill(Qt::black);
            QMutexLocker lock(&mutex_);
            cache_.insert(path, placeholder);
            currentSize_ = placeholder.size();
        }
    }
    QPixmap pixmap;
    {
        QMutexLocker lock(&mutex_);
        pixmap = cache_.value(path);
    }
    drawDecoration(painter, cell, cell.rect, pixmap);
}

void FrameThumbnailDelegate::store(const QString& path, const QPixmap& pixmap, bool standIn) const {
    QMutexLocker lock(&mutex_);
    cache_.insert(path, pixmap);
    currentSize_ = pixmap.size();
    // The clock starts on arrival, so a slow read does not use up the retry interval. A real
    // picture ends the retries.
    if (standIn) {
        QElapsedTimer arrived;
        arrived.start();
        standIns_.insert(path, arrived);
    } else {
        standIns_.remove(path);
    }
    emit updateRequired();
}

QSize FrameThumbnailDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // The same for every cell, whatever its index: the size of the pixmap cached last.
    return currentSize_;
}

void FrameThumbnailDelegate::resetCache() {
    QMutexLocker lock(&mutex_);
    // Both maps go together; the next paint of a path then finds it unknown and reads it at the
    // current cell height.
    cache_.clear();
    standIns_.clear();
}

}  // namespace model
