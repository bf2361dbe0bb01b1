#pragma once

#include <QLabel>
#include <QMimeData>
#include <QString>
#include <QStringList>

namespace ui {
namespace widget {

/// A small picture from which local files (the log file) can be dragged
/// into an e-mail or any other drop target. It is enabled only while its
/// first file exists, so a missing log leaves it inert.
class DragZoneWidget : public QLabel {
    Q_OBJECT
public:
    explicit DragZoneWidget(QWidget* parent = nullptr);

    void setDragFilename(const QString& filename);
    void setDragFilenames(const QStringList& filenames);
    QStringList dragFilenames() const { return dragFilenames_; }

    /// The data a drag offers: one local-file URL per name, in order. Emits
    /// dragging() once per name.
    QMimeData* makeMimeData();

signals:
    void dragging(QString filename);

protected:
    /// Any button starts the drag at once, without a drag distance.
    void mousePressEvent(QMouseEvent* event) override;

private:
    void enableIfSane();

    QStringList dragFilenames_;
};

}  // namespace widget
}  // namespace ui
