/*
 * Turns selected "job:order" texts into Python lines that fetch one job with its agenda and wrap
 * the chosen frames, then reloads the window's frame list when the plug-in's result asks for it.
 */
#include "plugin/pack/MenuPluginFrameContext.h"

#include "bridge/ISelectionSource.h"
#include "plugin/PluginManager.h"

namespace plugin {
namespace pack {

void MenuPluginFrameContext::selectionLines_(const QVariant& userData,
                                             MenuPrologue& prologue) const {
    prologue.lines << QStringLiteral("uiFrames = []");
    bool first = true;
    // "12:5" queries job 12 and appends job.agenda()[4], since orders count from 1. An empty
    // selection leaves uiFrames empty and queries nothing.
    for (const QVariant& element : userData.toList()) {
        const QStringList parts = element.toString().split(QLatin1Char(':'));
        const int job = parts.value(0).toInt();
        const int order = parts.value(1).toInt();
        if (first) {
            prologue.lines << QStringLiteral("job = vn.jobinfo(id = %1, agenda=True)[0]").arg(job);
            first = false;
        }
        prologue.lines
            << QStringLiteral("uiFrames.append(VnUIFrame(frame=job.agenda()[%1]))").arg(order - 1);
    }
}

void MenuPluginFrameContext::refreshContextObjects_(const QMap<QString, QVariant>& result) const {
    ISelectionSource* window = PluginManager::me()->selection();
    if (result.contains(QStringLiteral("refresh.jobs")) && window) {
        window->refreshFrames();
    }
}

}  // namespace pack
}  // namespace plugin
