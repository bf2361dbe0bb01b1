/*
 * Builds the small window whose single dock repeats the main job list, and keeps its placement
 * between sessions. Both constructors share build(), which swaps the form's dock for a custom one.
 * init() then links that dock through the main window or the given ListDocks, connects it to the
 * job feed and restores the placement that closeEvent() stored.
 */
#include "ui/MiniJobsView.h"

#include <QCloseEvent>
#include <QSettings>

#include "config/InternalConfigManager.h"
#include "type/VornItemData.h"
#include "ui/ListDocks.h"
#include "ui/VornUIMainWindow.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui_MiniJobsView.h"

namespace ui {

namespace {
const QString kGeometry = QStringLiteral("mini_geometry");
const QString kState = QStringLiteral("mini_windowState");
}  // namespace

MiniJobsView::MiniJobsView(VornUIMainWindow* mainWindow, QWidget* parent)
    : QMainWindow(parent), ui_(new Ui::MiniJobsView), mainWindow_(mainWindow) {
    build();
}

MiniJobsView::MiniJobsView(ListDocks* lists, QWidget* parent)
    : QMainWindow(parent), ui_(new Ui::MiniJobsView), lists_(lists) {
    build();
}

void MiniJobsView::build() {
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("MiniJobsView"));
    }
    ui_->setupUi(this);
    // The dock fills the window: no central widget.
    delete takeCentralWidget();
    // The form's dock makes way for the custom one. The generated member is pointed at the new
    // dock below, so that it does not refer to a deleted object.
    delete ui_->jobsDock;
    dock_ = new widget::CustomModelViewDock(this);
    // saveState() and restoreState() match docks by object name, so changing this name loses the
    // dock's stored layout.
    dock_->setObjectName(QStringLiteral("MiniCustomJobDock"));
    ui_->jobsDock = dock_;
    dock_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    dock_->setAllowedAreas(Qt::LeftDockWidgetArea);
    dock_->setFloating(false);
    dock_->setFeatures(QDockWidget::NoDockWidgetFeatures);
    addDockWidget(Qt::LeftDockWidgetArea, dock_);
    setWindowFlags(Qt::WindowStaysOnTopHint);
}

MiniJobsView::~MiniJobsView() {
    // This frees only the generated set of pointers; the widgets are children of the window and go
    // with it.
    delete ui_;
}

void MiniJobsView::init() {
    qRegisterMetaType<type::VornItemModelData>("type::VornItemModelData");
    if (mainWindow_ != nullptr) {
        mainWindow_->linkJobDock(dock_);
    } else if (lists_ != nullptr) {
        lists_->linkJobDock(dock_);
    }
    // The dock follows the farm context's job store, as the main list does,
    // rather than the feed's whole-row signals.
    if (ListDocks* docks = lists()) {
        docks->connectJobFeed(dock_);
    }
    std::shared_ptr<QSettings> settings = config::InternalConfigManager::settings();
    if (settings->contains(kGeometry)) {
        restoreGeometry(settings->value(kGeometry).toByteArray());
    }
    // The version 0 has to equal the one given to saveState() in closeEvent(); restoreState()
    // refuses a different one and leaves the layout as built.
    if (settings->contains(kState)) {
        restoreState(settings->value(kState).toByteArray(), 0);
    }
}

ListDocks* MiniJobsView::lists() const {
    return mainWindow_ != nullptr ? mainWindow_->listDocks() : lists_;
}

void MiniJobsView::toggle() {
    if (isVisible()) {
        hide();
        return;
    }
    show();
    raise();
    activateWindow();
}

void MiniJobsView::closeEvent(QCloseEvent* event) {
    std::shared_ptr<QSettings> settings = config::InternalConfigManager::settings();
    settings->setValue(kGeometry, saveGeometry());
    settings->setValue(kState, saveState(0));
    settings->sync();
    QMainWindow::closeEvent(event);
}

}  // namespace ui
