#include "plugin/IPlugin.h"

#include "plugin/PluginWatchdog.h"

namespace plugin {

IPlugin::IPlugin(const QString& path, QObject* parent)
    : QAction(parent),
      updateEnabledFunction_([](bool enabled) { return enabled; }),
      path_(path),
      group_(QStringLiteral("None")) {}

IPlugin::~IPlugin() = default;

void IPlugin::run(const QVariant& userData) {
    // A trigger that arrives while a running plug-in's watchdog turns the
    // event loop: that plug-in's code is paused below on this stack and
    // shares the interpreter's state with this one.
    if (!PluginWatchdog::mayStart(name())) {
        return;
    }
    run__(userData);
}

void IPlugin::setUpdateEnabled(const std::function<bool(bool)>& function) {
    // An empty hook would leave nothing to call: keep the identity instead.
    if (function) {
        updateEnabledFunction_ = function;
    }
}

void IPlugin::updateEnabled() {
    updateEnabled_();
    enabled_ = updateEnabledFunction_(enabled_);
}

void IPlugin::updateEnabled(const QStringList& statuses, const QStringList& owners) {
    updateEnabled_(statuses, owners);
    enabled_ = updateEnabledFunction_(enabled_);
}

void IPlugin::updateEnabled_() {
    enabled_ = true;
}

void IPlugin::updateEnabled_(const QStringList&, const QStringList&) {
    enabled_ = true;
}

void IPlugin::copyBaseFrom(const IPlugin& other) {
    updateEnabledFunction_ = other.updateEnabledFunction_;
    folderStructure_ = other.folderStructure_;
    name_ = other.name_;
    type_ = other.type_;
    context_ = other.context_;
    path_ = other.path_;
    group_ = other.group_;
    valid_ = other.valid_;
    enabled_ = other.enabled_;
    setText(name_);
}

}  // namespace plugin
