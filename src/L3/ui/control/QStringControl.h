#pragma once

#include "ui/control/IControl.h"

namespace ui {
namespace control {

/// Edits a text setting in a line; the text is written when editing finishes (Return or leaving the
/// field), not per keystroke.
class QStringControl : public IControl {
public:
    QStringControl() = default;
    ~QStringControl() override = default;

protected:
    EditorPair createWidget_(QWidget* parent,
                             const std::shared_ptr<config::IConfig>& config) override;
    void updateWidget_(QWidget* widget, const std::shared_ptr<config::IConfig>& config) override;
};

}  // namespace control
}  // namespace ui
