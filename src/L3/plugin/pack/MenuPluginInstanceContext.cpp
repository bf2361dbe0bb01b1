/*
 * Groups selected "job:instance" texts by job and writes Python lines that query a job once and
 * wrap its chosen subjobs, then reloads the window's instance list when the result holds
 * refresh.jobs.
 */
#include "plugin/pack/MenuPluginInstanceContext.h"

#include "bridge/ISelectionSource.h"
#include "exception/Assert.h"
#include "plugin/PluginManager.h"

namespace plugin {
namespace pack {

void MenuPluginInstanceContext::selectionLines_(const QVariant& userData,
                                                MenuPrologue& prologue) const {
    // "7:0", "3:1", "7:2" become {3: [1], 7: [0, 2]}: two queries, lowest job id first, with the
    // selected order kept inside a job. The Python name job is left at the highest id.
    QMap<int, QList<int>> byJob;
    for (const QVariant& element : userData.toList()) {
        const QString text = element.toString();
        const QStringList parts = text.split(QLatin1Char(':'));
        VN_ASSERT(parts.size() == 2,
                  QStringLiteral("Could not extract job/instance ids from %1").arg(text));
        byJob[parts.at(0).toInt()].append(parts.at(1).toInt());
    }
    prologue.lines << QStringLiteral("uiInstances = []");
    for (auto it = byJob.constBegin(); it != byJob.constEnd(); ++it) {
        prologue.lines
            << QStringLiteral("job = vn.jobinfo(id = %1, subjobs=True)[0]").arg(it.key());
        for (int instance : it.value()) {
            // The instance number is the index into subjobs() as it stands, with no shift by one.
            prologue.lines << QStringLiteral(
                                  "uiInstances.append(VnUISubjob(subjob=job.subjobs()[%1]))")
                                  .arg(instance);
        }
    }
}

void MenuPluginInstanceContext::refreshContextObjects_(
    const QMap<QString, QVariant>& result) const {
    ISelectionSource* window = PluginManager::me()->selection();
    if (result.contains(QStringLiteral("refresh.jobs")) && window) {
        window->refreshInstances();
    }
}

}  // namespace pack
}  // namespace plugin
