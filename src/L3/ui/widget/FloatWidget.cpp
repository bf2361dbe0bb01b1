/*
 * Wraps a decimal spin box as a form field. Range, precision and value live in the spin box, and
 * its changes are passed on as valueChanged.
 */
#include "ui/widget/FloatWidget.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QDoubleSpinBox>

namespace ui {
namespace widget {

FloatWidget::FloatWidget(QWidget* parent) : Widget(parent) {
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("FloatWidget"));
    }
    resize(400, 23);
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    spin_ = new QDoubleSpinBox(this);
    spin_->setObjectName(QStringLiteral("floatSpin"));
    spin_->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(spin_);
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    setWindowTitle(QCoreApplication::translate("FloatWidget", "Form"));
    QMetaObject::connectSlotsByName(this);
    // The signal can have more than one overload, so the one carrying a double is picked
    // explicitly.
    connect(spin_, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &FloatWidget::valueChanged);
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
    spin_->setRange(minimum, maximum);
}
// Fewer decimals can round the current value and the limits as well, so set the precision first.
void FloatWidget::setDecimals(int decimals) {
    spin_->setDecimals(decimals);
}
// The spin box rounds to its decimals and clamps to its range: with Qt's defaults of two decimals
// and a maximum of 99.99, 150 becomes 99.99. Set the range before the value.
void FloatWidget::setValue(double value) {
    spin_->setValue(value);
}

}  // namespace widget
}  // namespace ui
