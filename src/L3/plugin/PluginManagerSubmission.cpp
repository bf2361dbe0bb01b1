// Filling the registry with submission plug-ins.
#include "plugin/PluginManager.h"
#include "plugin/pack/SubmissionPlugin.h"

namespace plugin {

void PluginManager::addSubmissionPluginsFromDirectory(const QString& directory,
                                                      const QString& nameFilter) {
    addPlugin<pack::SubmissionPlugin>(directory, nameFilter);
}

}  // namespace plugin
