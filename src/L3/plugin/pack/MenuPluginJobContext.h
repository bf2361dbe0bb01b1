#pragma once
#include "plugin/pack/IMenuPluginContext.h"

namespace plugin {
namespace pack {

/// Selected jobs: "jobs" / "uiJobs", one vn.jobinfo call for all ids.
class MenuPluginJobContext : public IMenuPluginContext {
protected:
    void refreshContextObjects_(const QMap<QString, QVariant>&) const override {}
    QString name_() const override { return QStringLiteral("jobs"); }
    QString contextUIString_() const override { return QStringLiteral("uiJobs"); }
    void selectionLines_(const QVariant& userData, MenuPrologue& prologue) const override;
};

}  // namespace pack
}  // namespace plugin
