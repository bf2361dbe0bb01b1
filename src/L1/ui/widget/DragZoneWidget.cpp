#include "ui/widget/DragZoneWidget.h"

#include <QDrag>
#include <QFileInfo>
#include <QList>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>

// The library is static: its pictures reach a program only when something
// refers to them, and Q_INIT_RESOURCE must be called outside a namespace.
static void initFoundationResources() {
    Q_INIT_RESOURCE(foundation);
}

namespace ui {
namespace widget {

DragZoneWidget::DragZoneWidget(QWidget* parent) : QLabel(parent) {
    static const bool resourcesReady = (initFoundationResources(), true);
    (void)resourcesReady;
    setPixmap(QPixmap(QStringLiteral(":/resources/images/dragZone.png")));
    setMouseTracking(false);
    setEnabled(false);
}

void DragZoneWidget::setDragFilename(const QString& filename) {
    dragFilenames_ = QStringList{filename};
    enableIfSane();
}

void DragZoneWidget::setDragFilenames(const QStringList& filenames) {
    dragFilenames_ = filenames;
    enableIfSane();
}

void DragZoneWidget::enableIfSane() {
    // Only the first name is checked: it is the log file the zone exists for.
    const bool sane = !dragFilenames_.isEmpty() && !dragFilenames_.first().isEmpty() &&
                      QFileInfo::exists(dragFilenames_.first());
    setEnabled(sane);
    setMouseTracking(false);
}

QMimeData* DragZoneWidget::makeMimeData() {
    QList<QUrl> urls;
    for (const QString& name : dragFilenames_) {
        emit dragging(name);
        urls.append(QUrl::fromLocalFile(name));
    }
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

void DragZoneWidget::mousePressEvent(QMouseEvent* /*event*/) {
    auto* drag = new QDrag(this);
    drag->setMimeData(makeMimeData());
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    drag->deleteLater();
}

}  // namespace widget
}  // namespace ui
