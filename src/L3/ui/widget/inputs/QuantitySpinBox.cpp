#include "ui/widget/inputs/QuantitySpinBox.h"

namespace ui {
namespace widget {

QuantitySpinBox::QuantitySpinBox(QWidget* parent) : QDoubleSpinBox(parent) {
    // The unit follows the value: "1 day", "2 days".
    connect(this, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &QuantitySpinBox::updateUnit);
}

QuantitySpinBox::~QuantitySpinBox() = default;

void QuantitySpinBox::setShortestText(bool shortest) {
    shortest_ = shortest;
    // Redraws the text in the new form.
    setSuffix(suffix());
}

void QuantitySpinBox::setUnit(std::optional<::util::Unit> unit) {
    unit_ = unit;
    updateUnit(value());
}

QString QuantitySpinBox::textFromValue(double value) const {
    if (!shortest_) {
        return QDoubleSpinBox::textFromValue(value);
    }
    // The value is already rounded to the kept decimals.
    return ::util::numberText(value);
}

void QuantitySpinBox::updateUnit(double value) {
    const QString wanted = unit_ ? ::util::unitSuffix(*unit_, value) : QString();
    if (wanted != suffix()) {
        setSuffix(wanted);
    }
}

}  // namespace widget
}  // namespace ui
