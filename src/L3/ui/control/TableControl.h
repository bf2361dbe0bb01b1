#pragma once

#include "ui/control/IControl.h"

namespace ui {
namespace control {

/// Edits a table of texts (type::Table) as a borderless table without
/// headers, with "+" to append a row and "-" to remove the selected rows;
/// every change writes the whole table. New rows have as many cells as the
/// setting's key value "columnCount" says (2 without one).
class TableControl : public IControl {
public:
    TableControl() = default;
    ~TableControl() override = default;

protected:
    EditorPair createWidget_(QWidget* parent,
                             const std::shared_ptr<config::IConfig>& config) override;
    void updateWidget_(QWidget* widget, const std::shared_ptr<config::IConfig>& config) override;
    Qt::Alignment labelAlignment_() const override { return Qt::AlignTop; }
};

}  // namespace control
}  // namespace ui
