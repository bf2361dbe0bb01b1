/*
 * Joins the running-instances list to its context menus and turns its selection into ids and
 * records. Right-clicks on rows and on the header arrive through connections made in the
 * constructor, and a row click is mapped through the proxy before the shared menu pops up. Records
 * are made on first selection and cached per row, so pointers handed out earlier stay the same at
 * later calls. The pane holds the panel and menus weakly and checks the panel before each use.
 */
#include "ui/panes/RunningInstancesPane.h"

#include <QAbstractProxyModel>
#include <QHeaderView>
#include <QMenu>
#include <QTreeView>

#include "farm/FarmRecordConversion.h"
#include "model/CustomFieldFilterProxyModel.h"
#include "model/RunningInstanceItem.h"
#include "model/RunningInstanceModel.h"
#include "model/VnDuty.h"
#include "ui/ListDocks.h"
#include "ui/util/ListHelpers.h"
#include "ui/widget/lists/RunningInstancesWidget.h"

namespace ui {
namespace panes {

namespace {
// The plug-in context of the rows' menu.
const QString kMenuContext = QStringLiteral("runningInstance");
}  // namespace

RunningInstancesPane::RunningInstancesPane(widget::RunningInstancesWidget* panel, QMenu* menu,
                                           QObject* parent)
    : QObject(parent), panel_(panel), menu_(menu) {
    if (!panel_) {
        return;
    }
    QTreeView* list = panel_->runningInstancesList();
    // Parented to the list, so it is destroyed with it and the QPointer then reads null.
    headerMenu_ = new QMenu(list);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, &RunningInstancesPane::showMenu);
    list->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list->header(), &QWidget::customContextMenuRequested, this,
            [this] { showHeaderMenu(); });
}

RunningInstancesPane::~RunningInstancesPane() = default;

void RunningInstancesPane::refresh() {
    if (panel_) {
        panel_->updateInstances();
    }
}

void RunningInstancesPane::showMenu(const QPoint& point) {
    if (!panel_ || !menu_) {
        return;
    }
    QTreeView* list = panel_->runningInstancesList();
    const QModelIndex index = list->indexAt(point);
    const QAbstractProxyModel* proxy = panel_->runningInstancesModel();
    const QModelIndex source = index.isValid() ? proxy->mapToSource(index) : QModelIndex();
    // A click below the last row gives an invalid index, so no menu opens there.
    if (!source.isValid() || source.internalPointer() == nullptr) {
        return;
    }
    // Emitted before the popup so that directly connected slots have filled the menu by the time
    // it is shown.
    emit menuAboutToShow(kMenuContext, menu_);
    menu_->popup(list->viewport()->mapToGlobal(point));
}

void RunningInstancesPane::showHeaderMenu() {
    if (panel_) {
        ListDocks::displayHeaderMenu(headerMenu_, panel_->runningInstancesList(),
                                     panel_->runningInstancesModel());
    }
}

QStringList RunningInstancesPane::selectedIds() const {
    if (!panel_) {
        return {};
    }
    return util::getIdsFromIndices<model::RunningInstanceItem>(panel_->runningInstancesModel(),
                                                               panel_->selectedIndexList());
}

QList<type::VornSubJob*> RunningInstancesPane::selectedRecords() const {
    QList<type::VornSubJob*> out;
    if (!panel_) {
        return out;
    }
    // Records of rows that went with an earlier read of the farm go first.
    for (auto it = records_.begin(); it != records_.end();) {
        // The keys are bare addresses, and a new item may be allocated where a dead one was.
        // Without this sweep the lookup below could hand the new row the old row's record.
        it = it->second.row.expired() ? records_.erase(it) : std::next(it);
    }
    const QModelIndexList selected = panel_->selectedIndexList();
    for (const QModelIndex& index : selected) {
        const QModelIndex source = panel_->runningInstancesModel()->mapToSource(index);
        // internalPointer() carries no type, so the cast below holds only for indexes of this
        // model.
        if (!source.isValid() || source.internalPointer() == nullptr ||
            qobject_cast<const model::RunningInstanceModel*>(source.model()) == nullptr) {
            continue;
        }
        const auto* item = static_cast<const model::RunningInstanceItem*>(source.internalPointer());
        auto found = records_.find(item);
        if (found == records_.end()) {
            // A row without an instance still gets a record, converted from a null sub-job.
            const VnDuty* duty = item->runningInstance();
            RowRecord made{
                item->weak_from_this(),
                ::util::vornSubJobFromVnSubJob(duty != nullptr ? &duty->subjob() : nullptr)};
            found = records_.emplace(item, std::move(made)).first;
        }
        out << &found->second.record;
    }
    return out;
}

}  // namespace panes
}  // namespace ui
