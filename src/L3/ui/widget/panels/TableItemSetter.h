#pragma once
// Writes key and value rows into a two-column QTableWidget in the
// fixed-width font. Owns nothing; GUI thread only.

#include <QString>

class QTableWidget;

namespace ui {
namespace widget {

class TableItemSetter {
public:
    /// The most characters of one line of a key that its cell shows.
    static constexpr int kShownKeyChars = 200;

    TableItemSetter() = default;

    void setTableWidget(QTableWidget* table) { table_ = table; }
    QTableWidget* tableWidget() const { return table_; }

    /// Writes `key` (a line of it longer than kShownKeyChars cut in its
    /// middle, the whole key its tool tip) into column 0 of `row` and, when
    /// `value` is not empty, `value` into column 1 (an empty value leaves
    /// column 1 as it was).
    /// The table grows to hold the row; it never shrinks here. `large`
    /// makes the font two points larger (a title row). Without a table it
    /// is a failed check.
    void setItem(int row, const QString& key, const QString& value, bool large);

    /// Writes the pairs of a comma-separated list of key=value pairs from
    /// `row` on, one a row, and returns the row after them. Blanks around
    /// the separators are absorbed; a pair with more than one "=" keeps the
    /// text between the first two as its value.
    int setItemList(int row, const QString& text);

private:
    QTableWidget* table_ = nullptr;
};

/// Fits the key column of a key and value table to its longest key and
/// leaves a gap after it, so that no key runs into its value; no wider than
/// the lists' columns (CutCells), a cut key whole in its tool tip.
void fitKeyColumn(QTableWidget* table);

}  // namespace widget
}  // namespace ui
