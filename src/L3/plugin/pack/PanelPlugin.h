#pragma once
// A dock of the main window whose content a Python file builds: the class
// UserUIPlugin with a name, type "panel", optional update_on_*_change
// flags (update_on_farm_change: rebuilt, while visible, each time the main
// job list has been brought up to date with the farm: its poll, its full
// reloads) and build_layout(). The dock is made here and placed by the plug-in
// manager's setupPanels; the content is a ui::widget::PanelPluginWidget.
// GUI thread only.
#include <QDockWidget>
#include <QFrame>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

#include "plugin/IPlugin.h"
#include "type/VornJob.h"

namespace ui {
namespace widget {
class PanelPluginWidget;
}
}  // namespace ui

namespace plugin {
namespace pack {

class PanelPlugin : public IPlugin {
    Q_OBJECT
public:
    PanelPlugin(const QString& path, const QString& nameFilter, QObject* parent);
    ~PanelPlugin() override;

    /// The panel's dock; null when the file named no plug-in.
    QDockWidget* dock() const { return dock_; }
    ui::widget::PanelPluginWidget* widget() const { return widget_; }
    bool updateOnJobChange() const { return updateOnJobChange_; }
    bool updateOnWorkerChange() const { return updateOnWorkerChange_; }
    bool updateOnFrameChange() const { return updateOnFrameChange_; }
    bool updateOnInstanceChange() const { return updateOnInstanceChange_; }
    bool updateOnFarmChange() const { return updateOnFarmChange_; }

public slots:
    /// Rebuilds at once for a visible panel and a job other than the last
    /// one built for; connected to the window's jobSelectionChanged.
    void jobSelectionChanged(std::shared_ptr<type::VornJob> job);
    /// Rebuilds a visible panel; connected to the window's farmRefreshed.
    void farmRefreshed();

protected:
    void run__(const QVariant&) override {}
    void updateEnabled_() override;

private:
    QString panelPath_;
    QPointer<QDockWidget> dock_;
    QFrame* frame_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    QObject* mainWindow_ = nullptr;
    ui::widget::PanelPluginWidget* widget_ = nullptr;
    int lastJobId_ = -1;
    bool updateOnJobChange_ = false;
    bool updateOnWorkerChange_ = false;
    bool updateOnFrameChange_ = false;
    bool updateOnInstanceChange_ = false;
    bool updateOnFarmChange_ = false;
};

}  // namespace pack
}  // namespace plugin
