#pragma once

#include <QElapsedTimer>
#include <QItemDelegate>
#include <QMap>
#include <QMutex>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>

class QTreeView;

namespace model {

/// Draws, in the first column of a frames tree, a small picture of each
/// frame's first output image in place of its path. The picture is read in
/// the background by the future-based reader; until it arrives the cell
/// shows a black placeholder. Painting never waits for a file.
///
/// One pixmap per (remapped) path is kept, scaled to the height of the cell
/// that asked for it, until resetCache(). A picture that only stands in for
/// a frame that could not be read yet is asked for again, at most every
/// retryIntervalMs, when its cell is painted, so that a frame rendered
/// later shows up without a reset.
class FrameThumbnailDelegate : public QItemDelegate {
    Q_OBJECT
public:
    explicit FrameThumbnailDelegate(QTreeView* view);
    ~FrameThumbnailDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    /// Forgets every pixmap; reads already started still land.
    void resetCache();

    /// Size of the black placeholder, and of every cell before a picture
    /// arrived.
    static QSize placeholderSize() { return QSize(56, 32); }
    static constexpr int retryIntervalMs = 10000;

signals:
    void updateRequired() const;

private:
    void store(const QString& path, const QPixmap& pixmap, bool standIn) const;

    mutable QMap<QString, QPixmap> cache_;
    /// Paths whose kept picture stands in for an unreadable frame, with the
    /// time it arrived.
    mutable QMap<QString, QElapsedTimer> standIns_;
    mutable QMutex mutex_;
    mutable QSize currentSize_;
    QPointer<QTreeView> view_;
};

}  // namespace model
