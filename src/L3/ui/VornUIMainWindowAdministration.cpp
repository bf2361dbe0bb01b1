// The administration side of the main window: the host configuration pane,
// the administration panel (administrators only), the access-rights panel
// of the form's security dock, and the pipeline dock.
#include <QDockWidget>
#include <QLayout>
#include <QVBoxLayout>

#include "ui/VornUIMainWindow.h"
#include "ui/widget/panels/AdministrationWidget.h"
#include "ui/widget/panels/HostConfigurationWidget.h"
#include "ui/widget/panels/PipelineDock.h"
#include "ui/widget/panels/SecurityWidget.h"
#include "ui_VornUIMainWindow.h"

namespace ui {

namespace {

// Puts the panel where the form's stand-in was, under the stand-in's name.
void replaceStandIn(QWidget*& standIn, QLayout* layout, QWidget* panel) {
    panel->setObjectName(standIn->objectName());
    if (layout != nullptr) {
        delete layout->replaceWidget(standIn, panel);
    }
    delete standIn;
    standIn = panel;
}

}  // namespace

widget::PipelineDock* VornUIMainWindow::makePipelineDock() {
    auto* dock = new widget::PipelineDock(this);
    dock->setObjectName(QStringLiteral("PipelineDock"));
    return dock;
}

void VornUIMainWindow::installAdministrationPanels() {
    hostConfigurationWidget_ =
        new widget::HostConfigurationWidget(ui_->hostConfigurationDockContents);
    replaceStandIn(ui_->hostConfigurationWidget, ui_->verticalLayout_21, hostConfigurationWidget_);

    if (ui_->administrationDock != nullptr && ui_->administrationWidget != nullptr) {
        administrationWidget_ = new widget::AdministrationWidget(ui_->administrationDockContents);
        replaceStandIn(ui_->administrationWidget, ui_->verticalLayout_22, administrationWidget_);
    }
}

void VornUIMainWindow::replaceSecurityDockContents() {
    // The form's access-rights panel; the window does not offer the dock,
    // so the panel goes with it (with access-rights support off it never
    // touches the access-rights manager).
    if (ui_->securityDock == nullptr) {
        return;
    }
    auto* panel = new widget::SecurityWidget(nullptr);
    panel->setObjectName(QStringLiteral("securityDockContents"));
    delete ui_->securityDockContents;
    ui_->securityDock->setWidget(panel);
    ui_->securityDockContents = panel;
}

}  // namespace ui
