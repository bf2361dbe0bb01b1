#pragma once

#include <QColor>
#include <QGraphicsView>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>

class QGraphicsItem;
class QGraphicsPixmapItem;
class QGraphicsTextItem;

namespace ui {
namespace widget {

/// The view of the Thumbnails dock: the output images of a job's frames as
/// a grid of thumbnails with captions, one group per output directory
/// (directories in path order, each with a header once there is more than
/// one). Pictures come from the image manager's "Thumbnailer" category: a
/// picture not loaded yet is loaded in the background and swapped in when
/// the manager announces it, in the place of its slot.
///
/// The owner sets the scene, then for every update: clears the category's
/// cache, clear(), addImage() per frame image, layoutThumbnails(true).
/// addImage() does not lay the whole grid out again for each frame: it
/// asks for one layout, which runs once control returns to the event loop
/// (or at once when the owner forces it), so filling a grid of n frames
/// costs one layout rather than n.
class ThumbnailViewer : public QGraphicsView {
    Q_OBJECT
public:
    explicit ThumbnailViewer(QWidget* parent = nullptr);
    ~ThumbnailViewer() override;

    void setThumbnailWidth(int width);
    int thumbnailWidth() const { return thumbnailWidth_; }
    int columnCount() const { return columnCount_; }

    /// Removes every thumbnail, caption and header from the scene at once
    /// (they are deleted a slice at a time from the event loop); drops the
    /// category's queued loads.
    void clear();
    /// Adds one thumbnail and its caption (a missing file gets a caption
    /// that names it, and no picture).
    void addImage(const QString& path);
    /// Adds the frames a slice at a time from the event loop (each slice at
    /// most sliceMs long), so that the GUI thread keeps answering while a
    /// large job fills the grid; lays out once at the end. clear() drops
    /// what is not added yet. Returns at once.
    void addImages(const QStringList& paths);
    /// Frames of addImages() not added yet.
    int pendingAdds() const { return pendingAdds_.size() - pendingAddsDone_; }
    static constexpr int sliceMs = 8;
    /// The turns that delete cleared items are shorter: they share the
    /// event loop with the fill that follows.
    static constexpr int dropSliceMs = 2;

    /// Positions every item; without force only when the column count
    /// changed.
    void layoutThumbnails(bool force);

    /// For tests and the benchmark: the items of a directory's slots.
    QList<QGraphicsPixmapItem*> slotItems(const QString& directory) const;
    QList<QGraphicsTextItem*> captionItems(const QString& directory) const;
    QGraphicsTextItem* headerItem(const QString& directory) const;
    int layoutCount() const { return layoutCount_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void imageArrived(const QString& category, const QString& path);
    void placeArrivals();
    void placeArrival(const QString& path);
    void scheduleLayout();
    void addSlice();
    /// Deletes cleared items for at most dropSliceMs, then again from the event loop.
    void dropRetired();
    /// Deletes the slots' pictures that have not entered the scene.
    void deleteUnshownSlots();
    /// Stops (or resumes) the view's repaints while addImages() fills it.
    void holdPaints(bool hold);

    QMap<QString, int> pathIndices_;
    // Slot pictures made but not yet in the scene (their image has not
    // arrived); the viewer owns them.
    QSet<QGraphicsPixmapItem*> unshown_;
    QMap<QString, QList<QGraphicsPixmapItem*>> pixmapItems_;
    QMap<QString, QList<QGraphicsTextItem*>> captionItems_;
    QMap<QString, QGraphicsTextItem*> headerItems_;
    QMap<QString, QString> directoryNames_;
    QString category_;
    int columnCount_ = -1;
    int thumbnailWidth_ = 200;
    int spacing_ = 10;
    bool layoutScheduled_ = false;
    bool paintsHeld_ = false;
    QStringList pendingAdds_;
    QStringList arrivals_;
    /// Items clear() took out of the scene, deleted from the end.
    QList<QGraphicsItem*> retired_;
    int pendingAddsDone_ = 0;
    quint64 addGeneration_ = 0;
    /// Height of the grid at the last layout: new items wait below it (the
    /// scene's own rectangle would be measured over every item each time).
    int laidOutHeight_ = 0;
    int layoutCount_ = 0;

    /// The manager's announcements made on its own thread.
    QMetaObject::Connection announcedHere_;

    static QMutex itemMutex_;
};

namespace util {

/// A new pixmap item (no parent, in no scene) with the picture of the path
/// at the width as the image manager has it now: the file, or the caching
/// or missing-artwork placeholder.
QGraphicsPixmapItem* createPixmapItemFromImage(const QString& category, const QString& path,
                                               int width);

/// The pictures createPixmapItemFromImage() made last, by path, are kept
/// up to a total size (64 MB unless set), the least recently made dropped
/// first. For tests: the limit, and what is kept now.
void setPixmapCacheLimit(qint64 bytes);
qint64 pixmapCacheLimit();
qint64 pixmapCacheBytes();
int pixmapCacheCount();
bool pixmapCached(const QString& path);

}  // namespace util

}  // namespace widget
}  // namespace ui
