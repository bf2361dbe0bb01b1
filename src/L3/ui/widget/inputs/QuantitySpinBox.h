#pragma once

#include <QDoubleSpinBox>
#include <optional>

#include "util/DisplayText.h"

namespace ui {
namespace widget {

/// A floating-point spin box that can show its number in the program's
/// quantity form: no needless decimals ("60", "1.5") and, where the value
/// has one, its unit after it ("60 s", "1 day", "2 days"). The number of
/// decimals kept is the spin box's own.
class QuantitySpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit QuantitySpinBox(QWidget* parent);
    ~QuantitySpinBox() override;

    /// Shows the shortest text of the number instead of a fixed count of
    /// decimals.
    void setShortestText(bool shortest);
    /// The unit shown after the number; none by default.
    void setUnit(std::optional<::util::Unit> unit);

protected:
    QString textFromValue(double value) const override;

private:
    void updateUnit(double value);

    bool shortest_ = false;
    std::optional<::util::Unit> unit_;
};

}  // namespace widget
}  // namespace ui
