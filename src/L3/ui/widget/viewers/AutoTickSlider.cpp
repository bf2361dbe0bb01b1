/*
 * Decides again whether tick marks show whenever the slider's range or size changes, both through
 * adjustTicks().
 */
#include "ui/widget/viewers/AutoTickSlider.h"

namespace ui {
namespace widget {

AutoTickSlider::AutoTickSlider(QWidget* parent) : QSlider(parent) {
    connect(this, &QSlider::rangeChanged, this, &AutoTickSlider::adjustTicks, Qt::DirectConnection);
}

AutoTickSlider::~AutoTickSlider() = default;

void AutoTickSlider::adjustTicks() {
    // A maximum of 100 needs a width of at least 201; the minimum plays no part.
    setTickPosition(2 * maximum() < width() ? QSlider::TicksBothSides : QSlider::NoTicks);
}

void AutoTickSlider::resizeEvent(QResizeEvent* event) {
    QSlider::resizeEvent(event);
    adjustTicks();
}

}  // namespace widget
}  // namespace ui
