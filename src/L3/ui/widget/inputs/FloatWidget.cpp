/*
 * Shows a floating-point number in a QuantitySpinBox inside a one-row form. The range, decimals
 * and value live in the spin box, and the getters and setters go straight to it. Its valueChanged
 * is passed on as the widget's own, so a setValue call that changes the number emits it too,
 * unless signals are blocked.
 */
#include "ui/widget/inputs/FloatWidget.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QSpacerItem>

#include "ui/widget/inputs/QuantitySpinBox.h"
#include "ui/widget/inputs/RowForm.h"

namespace ui {
namespace widget {

FloatWidget::FloatWidget(QWidget* parent) : Widget(parent) {
    auto* layout = support::beginRowForm(this, "FloatWidget", QSize(400, 23));
    spin_ = new QuantitySpinBox(this);
    spin_->setContextMenuPolicy(Qt::NoContextMenu);
    support::addRowControl(layout, spin_, "floatSpin");
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    support::endRowForm(this, "FloatWidget");
    connect(spin_, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &FloatWidget::valueChanged);
}

FloatWidget::~FloatWidget() = default;

double FloatWidget::minimum() const {
    return spin_->minimum();
}
double FloatWidget::maximum() const {
    return spin_->maximum();
}
double FloatWidget::value() const {
    return spin_->value();
}
void FloatWidget::setMinimum(double minimum) {
    spin_->setMinimum(minimum);
}
void FloatWidget::setMaximum(double maximum) {
    spin_->setMaximum(maximum);
}
void FloatWidget::setRange(double minimum, double maximum) {
    // The spin box moves a value outside the new range to the nearest limit, which can emit
    // valueChanged.
    spin_->setRange(minimum, maximum);
}
void FloatWidget::setDecimals(int decimals) {
    // Also rounds the current value and limits to this many decimals.
    spin_->setDecimals(decimals);
}
void FloatWidget::setQuantityForm(std::optional<::util::Unit> unit) {
    spin_->setShortestText(true);
    spin_->setUnit(unit);
}
void FloatWidget::setValue(double value) {
    spin_->setValue(value);
}

}  // namespace widget
}  // namespace ui
