#pragma once

#include <optional>

#include "bridge/Widget.h"
#include "ui/widget/inputs/NumberTypes.h"
#include "ui/widget/inputs/QuantitySpinBox.h"

namespace ui {
namespace widget {

/// A floating-point number in a spin box.
class FloatWidget : public Widget {
    Q_OBJECT
public:
    explicit FloatWidget(QWidget* parent);
    ~FloatWidget() override;

    double minimum() const;
    double maximum() const;
    double value() const;
    void setMinimum(double minimum);
    void setMaximum(double maximum);
    void setRange(double minimum, double maximum);
    void setDecimals(int decimals);
    /// Shows the number without needless decimals, with its unit if any.
    void setQuantityForm(std::optional<::util::Unit> unit);
    QDoubleSpinBox* spinBox() const { return spin_; }

public slots:
    void setValue(double value);

signals:
    void valueChanged(type::float64 value);

private:
    QuantitySpinBox* spin_;
};

}  // namespace widget
}  // namespace ui
