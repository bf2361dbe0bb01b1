#pragma once

#include <QString>

class QTableWidget;

namespace ui {
namespace widget {

/// Writes key and value rows into a two-column QTableWidget in the program's
/// fixed-width font, and splits "key=value, key=value" lists into rows. It
/// owns nothing; the table must outlive its use. GUI thread only.
class TableItemSetter {
public:
    TableItemSetter() = default;

    void setTableWidget(QTableWidget* table) { table_ = table; }
    QTableWidget* tableWidget() const { return table_; }

    /// Writes the key into column 0 and, when it is not empty, the value
    /// into column 1 of the row, growing the table to hold it (it never
    /// shrinks here). With `large` the font is 2 points bigger. A setter
    /// without a table is a failed check.
    void setItem(int row, const QString& key, const QString& value, bool large);

    /// Writes the pairs of a comma-separated "key=value" list from `row` on,
    /// one row each (a part without "=" is a key without value), and
    /// returns the row after the last one written.
    int setItemList(int row, const QString& text);

private:
    QTableWidget* table_ = nullptr;
};

}  // namespace widget
}  // namespace ui
