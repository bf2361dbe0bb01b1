#include "ui/panes/RunningInstancesPane.h"

#include <QAbstractProxyModel>
#include <QHeaderView>
#include <QMap>
#include <QMenu>
#include <QSet>
#include <QTreeView>

#include "model/CustomFieldFilterProxyModel.h"
#include "model/RunningInstanceItem.h"
#include "type/VornItem.h"
#include "type/VornJob.h"
#include "type/VornSubJob.h"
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
    if (!source.isValid() || source.internalPointer() == nullptr) {
        return;
    }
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

QList<type::VornSubJob*> RunningInstancesPane::selectedRecords(const JobRows& jobRows) const {
    QList<type::VornSubJob*> out;
    if (!panel_) {
        return out;
    }
    QMap<int, QSet<int>> byJob;
    for (const QModelIndex& index : panel_->selectedIndexList()) {
        const QModelIndex source = panel_->runningInstancesModel()->mapToSource(index);
        if (!source.isValid() || source.internalPointer() == nullptr) {
            continue;
        }
        const QAbstractItemModel* m = source.model();
        const int job = m->index(source.row(), 0, source.parent()).data().toInt();
        const int instance = m->index(source.row(), 1, source.parent()).data().toInt();
        byJob[job].insert(instance);
    }
    if (byJob.isEmpty() || !jobRows) {
        return out;
    }
    for (const auto& row : jobRows()) {
        const auto job = std::dynamic_pointer_cast<type::VornJob>(row ? row->element() : nullptr);
        if (!job || !byJob.contains(job->id)) {
            continue;
        }
        const QSet<int>& wanted = byJob[job->id];
        for (type::VornSubJob& instance : job->subJobs) {
            if (wanted.contains(instance.id)) {
                out << &instance;
            }
        }
    }
    return out;
}

}  // namespace panes
}  // namespace ui
