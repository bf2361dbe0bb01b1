#pragma once

#include "type/ValueTypes.h"
#include "ui/control/IControl.h"

class QVariant;

namespace ui {
namespace control {

/// Edits a choice setting with a combo box of its choices in sorted order.
/// A pick, or every keystroke in an editable combo, writes the pair of the
/// combo's sorted items (led by a newly typed entry) and the selection; an
/// editable combo keeps a confirmed new entry among its items.
class ChoiceValueControl : public IControl {
public:
    ChoiceValueControl() = default;
    ~ChoiceValueControl() override = default;

    /// The value as a choice: taken as it is when it holds one, else Qt's
    /// conversion, else no choices and an empty selection.
    static ChoiceValue readChoice(const QVariant& value);

protected:
    EditorPair createWidget_(QWidget* parent,
                             const std::shared_ptr<config::IConfig>& config) override;
    void updateWidget_(QWidget* widget, const std::shared_ptr<config::IConfig>& config) override;
};

}  // namespace control
}  // namespace ui
