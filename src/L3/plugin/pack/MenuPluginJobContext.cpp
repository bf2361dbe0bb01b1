/*
 * Writes the Python lines that query the selected jobs in one call and wrap them for the plug-in.
 */
#include "plugin/pack/MenuPluginJobContext.h"

namespace plugin {
namespace pack {

void MenuPluginJobContext::selectionLines_(const QVariant& userData, MenuPrologue& prologue) const {
    QStringList ids;
    for (const QVariant& id : userData.toList()) {
        // Ids pass through int, so only digits and a sign reach the Python source.
        ids.append(QString::number(id.toInt()));
    }
    prologue.lines << QStringLiteral("uiJobs = []")
                   << QStringLiteral("jobs = vn.jobinfo(id = [%1])").arg(ids.join(QLatin1Char(',')))
                   << QStringLiteral("uiJobs = [VnUIJob(job) for job in jobs]");
}

}  // namespace pack
}  // namespace plugin
