#pragma once

#include "ui/control/IControl.h"

namespace ui {
namespace control {

/// Edits a true/false setting with a check box; every toggle is written.
class BoolControl : public IControl {
public:
    BoolControl() = default;
    ~BoolControl() override = default;

protected:
    EditorPair createWidget_(QWidget* parent,
                             const std::shared_ptr<config::IConfig>& config) override;
    void updateWidget_(QWidget* widget, const std::shared_ptr<config::IConfig>& config) override;
};

}  // namespace control
}  // namespace ui
