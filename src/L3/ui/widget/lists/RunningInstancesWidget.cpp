#include "ui/widget/lists/RunningInstancesWidget.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QToolButton>
#include <QTreeView>

#include "model/CustomFieldFilterProxyModel.h"
#include "model/DataModelManager.h"
#include "model/RunningInstanceModel.h"
#include "ui/ThemeManager.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui/widget/lists/CutCells.h"
#include "ui/widget/lists/DockIcons.h"
#include "ui_RunningInstancesWidget.h"

namespace ui {
namespace widget {

namespace {
const QString refreshIcon = QStringLiteral("jobList/jobListRefreshSelected_64x64.png");
}

RunningInstancesWidget::RunningInstancesWidget(QWidget* parent)
    : QWidget(parent), ui_(new Ui::RunningInstancesWidget) {
    ui_->setupUi(this);
    tintRefreshButton();
    connect(ThemeManager::self(), &ThemeManager::themeChanged, this,
            &RunningInstancesWidget::tintRefreshButton);

    // Free-text filter over "Job ID", "Instance ID", "Worker", "Slots Requested".
    proxy_ = new model::CustomFieldFilterProxyModel({0, 1, 2, 3}, this);
    auto source = model::DataModelManager::runningInstanceModel();
    proxy_->setSourceModel(source.get());
    proxy_->setNumericalSorting(0);

    ui_->runningInstancesTree->sortByColumn(0, Qt::AscendingOrder);
    ui_->runningInstancesTree->setModel(proxy_);
    // A fit runs at every load, so at every job chosen: as in the lists,
    // it measures the rows in sight and a few more, not a thousand of a
    // farm's thousands of running instances on the window's thread.
    ui_->runningInstancesTree->header()->setResizeContentsPrecision(
        CustomModelViewDock::fitMeasuredRows);
    // A worker or job named with thousands of characters: its column no
    // wider than the lists', the cut name whole in its tool tip.
    CutCells::follow(ui_->runningInstancesTree);
    fitColumns();
    source->elapsedTicker()->watchView(ui_->runningInstancesTree);
    // The rows arrive after the background load: fit them then.
    connect(source.get(), &model::RunningInstanceModel::loaded, this, [this] { fitColumns(); });

    connect(ui_->refreshButton, &QToolButton::released, this,
            &RunningInstancesWidget::updateInstances);
}

RunningInstancesWidget::~RunningInstancesWidget() {
    delete ui_;
}

QTreeView* RunningInstancesWidget::runningInstancesList() const {
    return ui_->runningInstancesTree;
}

QToolButton* RunningInstancesWidget::refreshButton() const {
    return ui_->refreshButton;
}

QModelIndexList RunningInstancesWidget::selectedIndexList() const {
    const QItemSelectionModel* selection = ui_->runningInstancesTree->selectionModel();
    return selection ? selection->selectedRows(0) : QModelIndexList();
}

void RunningInstancesWidget::updateInstances() {
    model::DataModelManager::runningInstanceModel()->update();
    fitColumns();
}

void RunningInstancesWidget::tintRefreshButton() {
    // The resource icon is a white symbol: tinted as the list docks tint
    // theirs, to the window's text colour, so it shows on light and dark
    // themes alike (the panel's own palette is the default one until the
    // window's theme reaches it).
    support::tintDockButton(ui_->refreshButton, refreshIcon, QSize(24, 24), QSize(16, 16));
    // The shipped themes pad tool buttons by 4 x 10 pixels: in a square of
    // 24 that leaves the icon a dot.
    ui_->refreshButton->setStyleSheet(QStringLiteral("QToolButton { padding: 0px; }"));
}

void RunningInstancesWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    tintRefreshButton();
}

void RunningInstancesWidget::fitColumns() {
    QTreeView* tree = ui_->runningInstancesTree;
    if (tree->model() == nullptr) {
        return;
    }
    for (int column = 0; column < tree->model()->columnCount(); ++column) {
        CutCells::fit(tree, column);
    }
}

}  // namespace widget
}  // namespace ui
