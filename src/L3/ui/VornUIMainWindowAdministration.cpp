// The administration side of the main window: the host configuration pane,
// the administration panel (administrators only) and the pipeline dock.
#include <QDockWidget>

#include "ui/VornUIMainWindow.h"
#include "ui/widget/panels/AdministrationWidget.h"
#include "ui/widget/panels/HostConfigurationWidget.h"
#include "ui/widget/panels/PipelineDock.h"
#include "ui_VornUIMainWindow.h"

namespace ui {

widget::PipelineDock* VornUIMainWindow::makePipelineDock() {
    auto* dock = new widget::PipelineDock(this);
    dock->setObjectName(QStringLiteral("PipelineDock"));
    return dock;
}

void VornUIMainWindow::installAdministrationPanels() {
    // The form makes both panels; the administration dock (and its panel)
    // is gone for a user who is no administrator.
    hostConfigurationWidget_ = ui_->hostConfigurationWidget;
    administrationWidget_ =
        ui_->administrationDock != nullptr ? ui_->administrationWidget : nullptr;
}

}  // namespace ui
