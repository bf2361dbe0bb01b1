/*
 * Lays one worker record out as table rows, reading only the record it is given. Rows 0 to 10 are
 * fixed; the three lists after them vary in length, so from there on each position is computed
 * from the row the previous setItemList returned.
 */
#include "ui/widget/panels/HostPropertiesWidget.h"

#include <QTableWidget>

#include "exception/Assert.h"
#include "ui/util/JobPanes.h"
#include "ui_HostPropertiesWidget.h"
#include "util/StringUtil.h"

namespace ui {
namespace widget {

HostPropertiesWidget::HostPropertiesWidget(QWidget* parent)
    : QWidget(parent), form_(new Ui_HostPropertiesWidget) {
    form_->setupUi(this);
    form_->hostPropertiesTable->setColumnCount(2);
    setter_.setTableWidget(form_->hostPropertiesTable);
}

HostPropertiesWidget::~HostPropertiesWidget() {
    delete form_;
}

void HostPropertiesWidget::setWorker(const std::shared_ptr<type::VornWorker>& worker) {
    // Checked before the dereference below; the reference is used only within this call.
    VN_ASSERT(worker != nullptr, QStringLiteral("No worker to show"));
    const type::VornWorker& w = *worker;
    setter_.setItem(0, QStringLiteral("Name"), w.name, true);
    setter_.setItem(1, QStringLiteral("State"), w.state, false);
    setter_.setItem(2, QStringLiteral("Cluster"), w.cluster, false);
    setter_.setItem(3, QStringLiteral("Groups"), w.groups, false);
    setter_.setItem(4, QStringLiteral("Restrictions"), w.restrictions, false);
    setter_.setItem(5, QStringLiteral("IP Address"), w.address, false);
    setter_.setItem(6, QStringLiteral("MAC Address"), w.macAddress, false);
    setter_.setItem(7, QStringLiteral("Description"), w.description, false);
    setter_.setItem(8, QStringLiteral("Flags"), w.flags, false);
    setter_.setItem(9, QStringLiteral("Last Updated"), w.lastUpdate.toString(Qt::TextDate), false);
    setter_.setItem(10, QStringLiteral("Last Contact"),
                    ui::util::lastContactOf(w).toString(Qt::TextDate), false);
    // Each section follows one untouched row.
    setter_.setItem(12, QStringLiteral("Host Properties"), QString(), true);
    int row = setter_.setItemList(
        13, ::util::toList(w.properties, QStringLiteral("=")).join(QStringLiteral(", ")));
    // The returned row itself stays empty as the gap between sections. If the properties end with
    // 15 returned, the next heading goes to row 16 and its list starts at row 17.
    setter_.setItem(row + 1, QStringLiteral("Host Resources"), QString(), true);
    row = setter_.setItemList(
        row + 2, ::util::toList(w.resources, QStringLiteral("=")).join(QStringLiteral(", ")));
    setter_.setItem(row + 1, QStringLiteral("Available Job Types"), QString(), true);
    row = setter_.setItemList(row + 2, w.jobTypes.join(QStringLiteral(", ")));

    QTableWidget* table = form_->hostPropertiesTable;
    fitKeyColumn(table);
    table->resizeRowsToContents();
    // Includes the headings and the gaps, up to but not including the last returned row. The
    // resize before it resets the heights, so a second setWorker does not shrink them further.
    for (int i = 0; i < row; ++i) {
        table->setRowHeight(i, table->rowHeight(i) - 10);
    }
}

}  // namespace widget
}  // namespace ui
