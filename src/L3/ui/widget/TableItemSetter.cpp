/*
 * Fills table rows with key and value items in the fixed font. setItemList() cuts a list into
 * pairs and hands each to setItem(), which grows the table as needed, so a table must be set
 * before either is called.
 */
#include "ui/widget/TableItemSetter.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTableWidget>

#include "config/InternalConfigManager.h"
#include "exception/Assert.h"

namespace ui {
namespace widget {

void TableItemSetter::setItem(int row, const QString& key, const QString& value, bool large) {
    VN_ASSERT(table_ != nullptr, QStringLiteral("Attempting to set an invalid table widget"));
    if (row >= table_->rowCount()) {
        table_->setRowCount(row + 1);
    }
    QFont font = config::InternalConfigManager::fixedFont();
    if (large) {
        font.setPointSizeF(font.pointSizeF() + 2);
    }
    auto* keyItem = new QTableWidgetItem(key);
    keyItem->setData(Qt::FontRole, font);
    // The table takes ownership of the item and deletes the one it replaces.
    table_->setItem(row, 0, keyItem);
    if (!value.isEmpty()) {
        auto* valueItem = new QTableWidgetItem(value);
        valueItem->setData(Qt::FontRole, font);
        table_->setItem(row, 1, valueItem);
    }
}

int TableItemSetter::setItemList(int row, const QString& text) {
    static const QRegularExpression comma(QStringLiteral("\\s*,\\s*"));
    static const QRegularExpression equals(QStringLiteral("\\s*=\\s*"));
    const QStringList pairs = text.split(comma);
    for (const QString& pair : pairs) {
        const QStringList pieces = pair.split(equals);
        // value() yields an empty string for a missing piece. From row 2, "cpu = 4, gpu" writes
        // cpu and 4 to row 2, gpu alone to row 3, and returns 4.
        setItem(row, pieces.value(0), pieces.value(1), false);
        ++row;
    }
    return row;
}

}  // namespace widget
}  // namespace ui
