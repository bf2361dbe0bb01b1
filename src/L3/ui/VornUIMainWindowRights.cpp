// What the user may see of the window: the list docks and their Panels
// toggles, the Administration menu and dock, the pipeline dock. The
// access-rights manager answers; with access-rights support off it grants
// everything and the farm's administrator flag decides.
#include <QAction>
#include <QDockWidget>
#include <QMenu>

#include "L5/lib/SecurityManager.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "ui/VornUIMainWindow.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui_VornUIMainWindow.h"

namespace ui {

namespace {
// These strings go to the access-rights manager as they stand, so their spelling has to match the
// names it knows.
const QString kViewJobList = QStringLiteral("VORNUI_VIEW_JOB_LIST");
const QString kViewWorkerList = QStringLiteral("VORNUI_VIEW_WORKER_LIST");
const QString kAdmin = QStringLiteral("VORN_ADMIN");
const QString kBasic = QStringLiteral("Basic");
const QString kAdminLevel = QStringLiteral("Admin");
}  // namespace

bool VornUIMainWindow::hasAccess(const QString& privilege, const QString& level) const {
    return SecurityManager::userHasAccess(privilege, level, username_);
}

bool VornUIMainWindow::mayViewJobList() const {
    return hasAccess(kViewJobList, kBasic);
}

bool VornUIMainWindow::mayViewWorkerList() const {
    return hasAccess(kViewWorkerList, kBasic);
}

// A list the user may not view gets no toggle, so its dock cannot be brought back from this menu.
// The docks must exist by now, as their toggle actions are taken unchecked.
void VornUIMainWindow::fillPanelsMenu() {
    QMenu* panels = ui_->menuPanels;
    if (mayViewJobList()) {
        panels->addAction(mainJobDock_->toggleViewAction());
    }
    if (mayViewWorkerList()) {
        panels->addAction(mainWorkerDock_->toggleViewAction());
    }
    panels->addAction(ui_->framesDock->toggleViewAction());
    panels->addAction(ui_->instancesDock->toggleViewAction());
    panels->addAction(ui_->runningInstancesDock->toggleViewAction());
    panels->addSeparator();
    for (QDockWidget* dock : {ui_->jobPropertiesDock, ui_->stdoutDock, ui_->stderrDock,
                              ui_->previewDock, ui_->thumbnailsDock, ui_->jobInternalsDock}) {
        panels->addAction(dock->toggleViewAction());
    }
    panels->addSeparator();
    panels->addAction(ui_->hostPropertiesDock->toggleViewAction());
}

// Run this once, after fillPanelsMenu() if the administrator's toggles are to stand last. A
// refusal deletes the docks, so a later call that grants the right would use a null
// administrationDock.
void VornUIMainWindow::decideAdministrator() {
    // The checks must be on before hasAccess() is asked: with support off it grants everything,
    // and every user would become administrator. If the setting is absent too, administrator_
    // keeps the value it had.
    if (SecurityManager::checksOn()) {
        administrator_ = hasAccess(kAdmin, kAdminLevel);
    } else if (config::ConfigManager::contains(config::constants::configVornIsAdmin)) {
        administrator_ =
            config::ConfigManager::config(config::constants::configVornIsAdmin)->value().toBool();
    }
    if (administrator_) {
        ui_->menuPanels->addAction(ui_->administrationDock->toggleViewAction());
        if (config::InternalConfigManager::supportsCentralizedPreferences()) {
            ui_->menuPanels->addAction(pipelineDock_->toggleViewAction());
        } else {
            // Deleting the dock also deletes its toggle action. Both pointers are cleared so that
            // later null tests, such as the one in applySecurityToPanels(), hold.
            delete pipelineDock_;
            pipelineDock_ = nullptr;
            ui_->pipelineDock = nullptr;
        }
    } else {
        // The dock takes its child widgets and their layout with it, so the form's pointers to
        // them are cleared as well, or they would dangle.
        delete ui_->administrationDock;
        ui_->administrationDock = nullptr;
        ui_->administrationDockContents = nullptr;
        ui_->administrationWidget = nullptr;
        ui_->verticalLayout_22 = nullptr;
        delete pipelineDock_;
        pipelineDock_ = nullptr;
        ui_->pipelineDock = nullptr;
        delete ui_->menuAdministration;
        ui_->menuAdministration = nullptr;
    }
}

// The list docks are only hidden, not deleted, so pointers to them stay valid for other code. A
// later step that shows docks would undo the hiding.
void VornUIMainWindow::applySecurityToPanels() {
    if (!mayViewJobList()) {
        mainJobDock_->hide();
        ui_->addCustomJobView->setEnabled(false);
    }
    if (!mayViewWorkerList()) {
        mainWorkerDock_->hide();
        ui_->addCustomWorkerView->setEnabled(false);
    }
    // The null test is needed because decideAdministrator() deletes this dock whenever centralized
    // preferences are not supported, for administrators and others alike.
    if (!config::InternalConfigManager::supportsCentralizedPreferences() && pipelineDock_) {
        pipelineDock_->hide();
    }
}

}  // namespace ui
