#include "ui/widget/panels/PropertiesWidget.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <algorithm>

#include "config/InternalConfigManager.h"
#include "ui_PropertiesWidget.h"

namespace ui {
namespace widget {

PropertiesWidget::PropertiesWidget(QWidget* parent)
    : QWidget(parent), ui_(new Ui::PropertiesWidget) {
    ui_->setupUi(this);
    setter_.setTableWidget(ui_->propertiesTable);
    ui_->propertiesTable->setColumnCount(2);
    // Rows are made less tall than their fitted height (fitRows).
    ui_->propertiesTable->verticalHeader()->setMinimumSectionSize(1);
}

PropertiesWidget::~PropertiesWidget() {
    delete ui_;
}

QTableWidget* PropertiesWidget::table() const {
    return ui_->propertiesTable;
}

void PropertiesWidget::setData(const QList<PropertySection>& sections) {
    clear();
    const QFont font = config::InternalConfigManager::font();
    setFont(font);
    ui_->propertiesTable->setFont(font);
    int row = 0;
    for (const PropertySection& section : sections) {
        if (!section.title.isEmpty()) {
            setter_.setItem(row, section.title, QString(), true);
            ++row;
        }
        for (const Property& property : section.properties) {
            setter_.setItem(row, property.name, property.value, false);
            ++row;
        }
        ++row;  // the empty row before the next section
    }
    fitRows();
}

void PropertiesWidget::clear() {
    ui_->propertiesTable->clearContents();
}

void PropertiesWidget::fitRows() {
    QTableWidget* table = ui_->propertiesTable;
    fitKeyColumn(table);
    table->resizeRowsToContents();
    QHeaderView* rows = table->verticalHeader();
    for (int row = 0; row < table->rowCount(); ++row) {
        // The fitted height holds the cell's padding generously; rows are
        // drawn 10 px less tall than it, but never shorter than a line of
        // their text: a cut-off underscore read "host.processor_speed" as
        // "host.processor speed".
        int line = 0;
        for (int column = 0; column < table->columnCount(); ++column) {
            if (const QTableWidgetItem* item = table->item(row, column)) {
                line = std::max(line, QFontMetrics(item->font()).height());
            }
        }
        table->setRowHeight(row, std::max({1, line, rows->sectionSize(row) - 10}));
    }
}

}  // namespace widget
}  // namespace ui
