#pragma once
#include "plugin/pack/IMenuPluginContext.h"

namespace plugin {
namespace pack {

/// Selected instances ("<job>:<instance>"): "instances" / "uiInstances",
/// one vn.jobinfo call per distinct job; refreshes the instance list on
/// request.
class MenuPluginInstanceContext : public IMenuPluginContext {
protected:
    void refreshContextObjects_(const QMap<QString, QVariant>& result) const override;
    QString name_() const override { return QStringLiteral("instances"); }
    QString contextUIString_() const override { return QStringLiteral("uiInstances"); }
    void selectionLines_(const QVariant& userData, MenuPrologue& prologue) const override;
};

}  // namespace pack
}  // namespace plugin
