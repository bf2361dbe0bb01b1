/*
 * Loads a panel plug-in by running its file in the shared main Python context, reads its
 * attributes into members, and builds a dock around the widget that shows its content. The
 * constructor does all of this in order: evaluate, read the name, filter, connect to the window,
 * build. Leaving early keeps the dock and widget null, so the slots and the destructor test for
 * that. Later, window signals reach the two slots, which rebuild the content only while some of it
 * is visible.
 */
#include "plugin/pack/PanelPlugin.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QSpacerItem>

#include "bridge/PluginPython.h"
#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "exception/Assert.h"
#include "logging/LogManager.h"
#include "plugin/PluginManager.h"
#include "plugin/PluginWatchdog.h"
#include "python/VornPython.h"
#include "ui/DockScrolling.h"
#include "ui/pluginview/PanelPluginWidget.h"

namespace plugin {
namespace pack {

PanelPlugin::PanelPlugin(const QString& path, const QString& nameFilter, QObject* parent)
    : IPlugin(path, parent), panelPath_(path) {
    mainWindow_ = PluginManager::me()->mainWindow();
    type_ = config::constants::pluginTypePanel;
    context_ = config::constants::pluginTypePanel;
    PythonQtObjectPtr main = util::getMainVornPythonContext();
    QString code;
    // The read happens inside the check and fills code, which the evaluation below needs.
    VN_ASSERT(QFileInfo(path).isFile() && readUtf8File(path, code),
              QStringLiteral("Plugin at path %1 does not exist").arg(path));
    // The context is shared, so names left by a panel loaded earlier must go first. Otherwise a
    // file that defines no UserUIPlugin would be taken for the previous panel.
    main.removeVariable(QStringLiteral("UserUIPlugin"));
    main.removeVariable(QStringLiteral("plugin"));
    const QString what = QStringLiteral("Loading the panel plugin %1").arg(path);
    {
        // A file that loops at import gets the notice and its Stop too.
        PluginWatchdog::Watch watch(QFileInfo(path).fileName());
        if (evalLogged(main, code, what) &&
            main.getVariable(QStringLiteral("UserUIPlugin")).isValid()) {
            evalLogged(main, QStringLiteral("plugin = UserUIPlugin()"), what);
        }
        if (watch.abandoned()) {
            loadError_ = QStringLiteral("did not stop when it was stopped: not loaded");
            // With the variable gone the instance has no name, so the load ends in the invalid
            // branch below.
            main.removeVariable(QStringLiteral("plugin"));
        }
    }
    // These replace the panel defaults set at the top, so type_ and context_ hold what the plug-in
    // itself declares.
    PythonQtObjectPtr instance = main.getObject(QStringLiteral("plugin"));
    type_ = attribute(instance, QStringLiteral("type")).toString();
    context_ = attribute(instance, QStringLiteral("context")).toString();
    name_ = attribute(instance, QStringLiteral("name")).toString();
    if (name_.isEmpty()) {
        VN_LOG_WARNING(QStringLiteral("Panel plugin from %1 does not set a name").arg(path));
        valid_ = false;
        enabled_ = false;
        return;
    }
    // A panel of another name is dropped by the loader: it gets no dock.
    if (!nameFilter.isEmpty() && nameFilter != name_) {
        return;
    }
    valid_ = true;
    setText(name_);
    updateOnJobChange_ = attribute(instance, QStringLiteral("update_on_job_change")).toBool();
    updateOnWorkerChange_ = attribute(instance, QStringLiteral("update_on_worker_change")).toBool();
    updateOnFrameChange_ = attribute(instance, QStringLiteral("update_on_frame_change")).toBool();
    updateOnInstanceChange_ =
        attribute(instance, QStringLiteral("update_on_instance_change")).toBool();
    updateOnFarmChange_ = attribute(instance, QStringLiteral("update_on_farm_change")).toBool();
    // The window is reached through its meta-object (it lives above the
    // plug-ins): the signal and this slot share their signature.
    const auto follow = [this](bool wanted, const char* signature) {
        if (!wanted || !mainWindow_) {
            return;
        }
        const QByteArray normalised = QMetaObject::normalizedSignature(signature);
        const int signal = mainWindow_->metaObject()->indexOfSignal(normalised);
        const int slot = metaObject()->indexOfSlot(normalised);
        // An index of -1 means one side lacks the signature; the panel then simply goes without
        // that signal.
        if (signal >= 0 && slot >= 0) {
            QMetaObject::connect(mainWindow_, signal, this, slot);
        }
    };
    follow(updateOnJobChange_, "jobSelectionChanged(std::shared_ptr<type::VornJob>)");
    follow(updateOnFarmChange_, "farmRefreshed()");
    dock_ = new QDockWidget(QStringLiteral("  %1   ").arg(name_));
    dock_->setObjectName(name_);
    frame_ = new QFrame(dock_);
    layout_ = new QVBoxLayout();
    layout_->setSpacing(0);
    widget_ = new ui::widget::PanelPluginWidget(path, frame_);
    layout_->addWidget(widget_);
    layout_->addItem(new QSpacerItem(1, 1, QSizePolicy::Fixed, QSizePolicy::Expanding));
    frame_->setLayout(layout_);
    dock_->setWidget(frame_);
    // What the plug-in builds may not shrink: on a small screen it scrolls.
    ui::scrollDockContentsWhenSmall(dock_);
    // Comes after type_ and name_ are read, because updateEnabled_ looks the panel up by both.
    updateEnabled();
}

PanelPlugin::~PanelPlugin() {
    // A dock the window never took is ours to free.
    if (dock_ && !dock_->parent()) {
        delete dock_.data();
    }
}

void PanelPlugin::jobSelectionChanged(std::shared_ptr<type::VornJob> job) {
    if (!job || !widget_ || job->id == lastJobId_ || widget_->visibleRegion().isEmpty()) {
        return;
    }
    // Recorded only when a rebuild happens. Job 7 selected while the panel is hidden is not
    // remembered, so a later signal for job 7 still builds once the panel is visible.
    lastJobId_ = job->id;
    widget_->buildUI();
}

void PanelPlugin::farmRefreshed() {
    // No job comparison here: the same job may have new data after a refresh.
    if (widget_ && !widget_->visibleRegion().isEmpty()) {
        widget_->buildUI();
    }
}

void PanelPlugin::updateEnabled_() {
    // Without centralized preferences there is no setting to ask, and the panel is enabled.
    enabled_ = config::InternalConfigManager::supportsCentralizedPreferences()
                   ? PluginManager::me()->enabled(type_, config::constants::pluginTypePanel, name_)
                   : true;
}

}  // namespace pack
}  // namespace plugin
