#include "ui/widget/panels/PropertiesWidget.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>
#include <QTimer>
#include <algorithm>
#include <cmath>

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
    // A value column that changes width wraps its texts anew: the rows are
    // fitted again once the resizing is over (a path fitted in a wide pane
    // was cut to two lines and an ellipsis in a narrow one).
    refit_.setSingleShot(true);
    refit_.setInterval(50);
    connect(&refit_, &QTimer::timeout, this, &PropertiesWidget::fitRows);
    connect(ui_->propertiesTable->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int oldWidth, int newWidth) {
                if (column == 1 && oldWidth != newWidth && ui_->propertiesTable->wordWrap()) {
                    refit_.start();
                }
            });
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

namespace {

// The height of `text` laid out in `width` pixels as an item view's cell
// paints it (wrapped at word boundaries or anywhere when it wraps): the
// fitted height wraps at word boundaries only, and a path's last line was
// painted as an ellipsis.
int wrappedHeight(const QString& text, const QFont& font, int width, bool wrap) {
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    const QFontMetrics metrics(font);
    qreal height = 0;
    layout.beginLayout();
    // A line per few letters at the most: bounded even at a 1-pixel width.
    for (int lines = 0; lines <= text.size(); ++lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    return std::max(metrics.height(), static_cast<int>(std::ceil(height)));
}

}  // namespace

void PropertiesWidget::fitRows() {
    QTableWidget* table = ui_->propertiesTable;
    fitKeyColumn(table);
    table->resizeRowsToContents();
    QHeaderView* rows = table->verticalHeader();
    // The cells' text stands this far in from each side (as the item
    // delegate draws it).
    const int margin =
        table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    for (int row = 0; row < table->rowCount(); ++row) {
        // The fitted height holds the cell's padding generously; rows are
        // drawn 10 px less tall than it, but never shorter than their text
        // as the cells wrap it: a cut-off underscore read
        // "host.processor_speed" as "host.processor speed", and a wrapped
        // path lost its last line to an ellipsis.
        int text = 0;
        for (int column = 0; column < table->columnCount(); ++column) {
            if (const QTableWidgetItem* item = table->item(row, column)) {
                const int width = std::max(1, table->columnWidth(column) - 2 * margin);
                text = std::max(
                    text, wrappedHeight(item->text(), item->font(), width, table->wordWrap()));
            }
        }
        table->setRowHeight(row, std::max({1, text, rows->sectionSize(row) - 10}));
    }
}

}  // namespace widget
}  // namespace ui
