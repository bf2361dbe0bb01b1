#include "ui/widget/panels/TableItemSetter.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QRegularExpression>
#include <QStyle>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <algorithm>

#include "config/InternalConfigManager.h"
#include "exception/Assert.h"
#include "ui/PlainText.h"
#include "ui/widget/lists/CutCells.h"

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
    // The farm's keys and values may be of any length; a cell's whole text
    // is laid out each time its row is fitted and painted. A key shows
    // shorter still: the key column is no wider than the lists' columns
    // (fitKeyColumn), and a key of thousands of characters wrapped in it
    // made its row thousands of pixels tall. A key cut so is whole, as
    // written, in its tool tip.
    const QString shownKey = ui::boundedLines(key, kShownKeyChars);
    auto* keyItem = new QTableWidgetItem(shownKey);
    if (shownKey != key) {
        keyItem->setToolTip(ui::asWritten(ui::boundedLines(key)));
    }
    keyItem->setData(Qt::FontRole, font);
    table_->setItem(row, 0, keyItem);
    if (!value.isEmpty()) {
        auto* valueItem = new QTableWidgetItem(ui::boundedLines(value));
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

void fitKeyColumn(QTableWidget* table) {
    if (table == nullptr) {
        return;
    }
    // The view measures only the rows it has laid out, none while it is
    // hidden (a dock behind another tab): the keys are measured here too.
    table->resizeColumnToContents(0);
    const int margin =
        2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    int widest = table->columnWidth(0);
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* key = table->item(row, 0);
        if (key == nullptr || key->text().isEmpty()) {
            continue;
        }
        const QVariant font = key->data(Qt::FontRole);
        const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : table->font());
        widest = std::max(widest, metrics.horizontalAdvance(key->text()) + margin);
    }
    const int gap = std::max(12, 2 * table->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    // No wider than the lists' columns: a key of thousands of characters
    // from the farm made the column tens of thousands of pixels wide, its
    // value out of sight. A longer key is cut, whole in its tool tip.
    const QHeaderView* header = table->horizontalHeader();
    const int title = header->isHidden() ? 0 : header->sectionSizeHint(0);
    table->setColumnWidth(0, CutCells::bounded(widest + gap, title + gap));
    CutCells::follow(table);
}

}  // namespace widget
}  // namespace ui
