#pragma once

#include "ui/control/IControl.h"

namespace ui {
namespace control {

/// Edits a floating-point setting with a spin box (0 up to the largest double); every change is
/// written.
class DoubleControl : public IControl {
public:
    DoubleControl() = default;
    ~DoubleControl() override = default;

protected:
    EditorPair createWidget_(QWidget* parent,
                             const std::shared_ptr<config::IConfig>& config) override;
    void updateWidget_(QWidget* widget, const std::shared_ptr<config::IConfig>& config) override;
};

}  // namespace control
}  // namespace ui
