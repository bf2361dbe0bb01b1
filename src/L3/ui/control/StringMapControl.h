#pragma once

#include "type/ValueTypes.h"
#include "ui/control/IControl.h"

class QTableWidget;
class QVariant;

namespace ui {
namespace control {

/// Edits ordered text pairs (a StringMap) as a two-column table of cells
/// edited in place, key left and value right, with add and remove buttons;
/// the whole table is written after every change.
class StringMapControl : public IControl {
public:
    StringMapControl() = default;
    ~StringMapControl() override = default;

    /// The value as pairs: as it is when it holds them, else Qt's
    /// conversion, else none.
    static StringMap readPairs(const QVariant& value);

protected:
    EditorPair createWidget_(QWidget* parent,
                             const std::shared_ptr<config::IConfig>& config) override;
    void updateWidget_(QWidget* widget, const std::shared_ptr<config::IConfig>& config) override;
    Qt::Alignment labelAlignment_() const override { return Qt::AlignTop; }
};

namespace util {
/// Writes the rows as pairs in row order (column 0 the key, column 1 the
/// value, a cell without item an empty text), leaving out rows whose key
/// is empty.
void storeTableSettings(const std::shared_ptr<config::IConfig>& config, const QTableWidget* table);
}  // namespace util

}  // namespace control
}  // namespace ui
