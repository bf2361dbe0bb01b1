#pragma once

#include <QVariantMap>
#include <functional>

#include "ui/control/IControl.h"

class QCheckBox;
class QTableWidget;

namespace ui {
namespace control {

/// Edits a map of names to flags as a check list (a check box and the name
/// per entry) with "All" and "None" buttons. Writes are delayed: the map is
/// written once, 250 ms after the last change.
class QVariantMapControl : public IControl {
public:
    QVariantMapControl() = default;
    ~QVariantMapControl() override = default;

protected:
    EditorPair createWidget_(QWidget* parent,
                             const std::shared_ptr<config::IConfig>& config) override;
    void updateWidget_(QWidget* widget, const std::shared_ptr<config::IConfig>& config) override;
    Qt::Alignment labelAlignment_() const override { return Qt::AlignTop; }
};

namespace util {
/// Sets the check box of every row that has one; each box that changes
/// emits toggled as usual.
void setAll(const QTableWidget* table, bool checked);

/// Fills the rows of a two-column table from the map in key order: each
/// flag entry takes the next row from the top (a check box without text,
/// the name in a label); other entries get no widgets but count towards the
/// rows. `wire` is called with each box after its state is set. Returns the
/// tallest box or label height (0 when no row has a box).
int fillCheckRows(QTableWidget* table, const QVariantMap& map,
                  const std::function<void(QCheckBox*)>& wire);
}  // namespace util

}  // namespace control
}  // namespace ui
