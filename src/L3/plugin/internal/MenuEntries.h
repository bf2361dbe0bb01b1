#pragma once
// What the built-in action sets share: the window's actions and one entry of
// a list's context menu backed by a function of the program.
#include <QString>
#include <memory>

#include "plugin/IWindowActions.h"
#include "plugin/PluginManager.h"
#include "plugin/pack/MenuFunctionPlugin.h"

namespace plugin {
namespace internal {

/// The window's actions, or null before there is a window.
inline IWindowActions* window() {
    return PluginManager::me()->windowActions();
}

/// An entry labelled `label` in the menu of `context` that runs `run`.
inline std::shared_ptr<pack::MenuFunctionPlugin> entry(
    const QString& label, const QString& context, const pack::MenuFunctionPlugin::Function& run) {
    return std::make_shared<pack::MenuFunctionPlugin>(run, label, context, QString(), nullptr);
}

}  // namespace internal
}  // namespace plugin
