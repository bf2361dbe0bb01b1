// The main job and worker lists' column-header menus, and the slot that
// asks the farm for its running instances again.
#include <QHeaderView>
#include <QTreeView>

#include "model/DataModelManager.h"
#include "ui/ListDocks.h"
#include "ui/ScopedBusyCursor.h"
#include "ui/VornUIMainWindow.h"
#include "ui/widget/lists/CustomModelViewDock.h"

namespace ui {

// Pairs each list dock with the window method that shows its header menu, so both lists are wired
// by the same steps. It may run again, since old handlers are dropped first.
void VornUIMainWindow::installListHeaderMenus() {
    for (auto [dock, slot] :
         {std::make_pair(mainJobDock_, &VornUIMainWindow::displayJobsTreeHeaderMenu),
          std::make_pair(mainWorkerDock_, &VornUIMainWindow::displayWorkersTreeHeaderMenu)}) {
        if (dock == nullptr) {
            continue;
        }
        QHeaderView* header = dock->treeView()->header();
        header->setContextMenuPolicy(Qt::CustomContextMenu);
        // Without this, a second call would leave two handlers and one right-click would ask for
        // the menu twice. The null slot matches every handler of this window, lambdas included.
        disconnect(header, &QWidget::customContextMenuRequested, this, nullptr);
        // The slot is copied into the lambda because it must outlive this loop.
        connect(header, &QWidget::customContextMenuRequested, this,
                [this, slot = slot] { (this->*slot)(); });
    }
}

void VornUIMainWindow::displayJobsTreeHeaderMenu() {
    listDocks_->displayJobsTreeHeaderMenu();
}

void VornUIMainWindow::displayWorkersTreeHeaderMenu() {
    listDocks_->displayWorkersTreeHeaderMenu();
}

void VornUIMainWindow::refreshWorkers(bool /*checked*/) {
    ScopedBusyCursor busy(QStringLiteral(__FILE__), __LINE__);
    model::DataModelManager::updateRunningInstances();
}

}  // namespace ui
