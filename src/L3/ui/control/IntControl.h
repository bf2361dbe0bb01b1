#pragma once

#include "ui/control/IControl.h"

namespace ui {
namespace control {

/// Edits a whole-number setting ("longlong" ones too) with a spin box from 0 to 2147483647; every
/// change is written as an int.
class IntControl : public IControl {
public:
    IntControl() = default;
    ~IntControl() override = default;

protected:
    EditorPair createWidget_(QWidget* parent,
                             const std::shared_ptr<config::IConfig>& config) override;
    void updateWidget_(QWidget* widget, const std::shared_ptr<config::IConfig>& config) override;
};

}  // namespace control
}  // namespace ui
