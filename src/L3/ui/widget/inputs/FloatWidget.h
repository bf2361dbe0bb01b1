#pragma once

#include "bridge/Widget.h"
#include "ui/widget/inputs/NumberTypes.h"

class QDoubleSpinBox;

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
    QDoubleSpinBox* spinBox() const { return spin_; }

public slots:
    void setValue(double value);

signals:
    void valueChanged(type::float64 value);

private:
    QDoubleSpinBox* spin_;
};

}  // namespace widget
}  // namespace ui
