#include "ui/widget/panels/TableItemSetter.h"

#include <QRegularExpression>
#include <QTableWidget>
#include <QTableWidgetItem>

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
        if (font.pointSizeF() > 0) {
            font.setPointSizeF(font.pointSizeF() + 2);
        } else if (font.pixelSize() > 0) {
            font.setPixelSize(font.pixelSize() + 2);
        }
    }
    auto* keyItem = new QTableWidgetItem(key);
    keyItem->setData(Qt::FontRole, font);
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
    for (const QString& pair : text.split(comma, Qt::KeepEmptyParts)) {
        const QStringList pieces = pair.split(equals, Qt::KeepEmptyParts);
        setItem(row, pieces.value(0), pieces.value(1), false);
        ++row;
    }
    return row;
}

}  // namespace widget
}  // namespace ui
