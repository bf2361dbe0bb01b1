/*
 * Shows a whole number in a QSpinBox inside a one-row form. The spin box holds the range and the
 * value, and its valueChanged is passed on as the widget's own, for changes made by code as well
 * as by the user.
 */
#include "ui/widget/inputs/IntWidget.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QSpinBox>

#include "ui/widget/inputs/RowForm.h"

namespace ui {
namespace widget {

IntWidget::IntWidget(QWidget* parent) : Widget(parent) {
    auto* layout = support::beginRowForm(this, "IntWidget", QSize(400, 23));
    spin_ = new QSpinBox(this);
    spin_->setContextMenuPolicy(Qt::NoContextMenu);
    support::addRowControl(layout, spin_, "intSpin");
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    support::endRowForm(this, "IntWidget");
    connect(spin_, qOverload<int>(&QSpinBox::valueChanged), this, &IntWidget::valueChanged);
}

IntWidget::~IntWidget() = default;

int IntWidget::minimum() const {
    return spin_->minimum();
}
int IntWidget::maximum() const {
    return spin_->maximum();
}
int IntWidget::value() const {
    return spin_->value();
}
void IntWidget::setMinimum(int minimum) {
    spin_->setMinimum(minimum);
}
void IntWidget::setMaximum(int maximum) {
    spin_->setMaximum(maximum);
}
void IntWidget::setRange(int minimum, int maximum) {
    // A value outside the new range moves to the nearest limit: 12 becomes 10 for a range of 0 to
    // 10, and valueChanged follows.
    spin_->setRange(minimum, maximum);
}
void IntWidget::setValue(int value) {
    spin_->setValue(value);
}

}  // namespace widget
}  // namespace ui
