#pragma once

#include "ui/control/IControl.h"

namespace ui {
namespace control {

/// Edits a map whose flag entries are shown as a check list with "All" and
/// "None" buttons, writing at once at every toggle (one write per box that
/// changes). Serves map-of-maps values; entries that are maps get no row
/// controls and are kept as they are.
class QVariantMapMapControl : public IControl {
public:
    QVariantMapMapControl() = default;
    ~QVariantMapMapControl() override = default;

protected:
    EditorPair createWidget_(QWidget* parent,
                             const std::shared_ptr<config::IConfig>& config) override;
    void updateWidget_(QWidget* widget, const std::shared_ptr<config::IConfig>& config) override;
    Qt::Alignment labelAlignment_() const override { return Qt::AlignTop; }
};

}  // namespace control
}  // namespace ui
