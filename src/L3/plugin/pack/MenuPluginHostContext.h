#pragma once
#include "plugin/pack/IMenuPluginContext.h"

namespace plugin {
namespace pack {

/// Selected workers: "hosts" / "uiHosts", one vn.hostinfo call for all
/// names, which reach Python as the variable _vn_host_names.
class MenuPluginHostContext : public IMenuPluginContext {
protected:
    void refreshContextObjects_(const QMap<QString, QVariant>&) const override {}
    QString name_() const override { return QStringLiteral("hosts"); }
    QString contextUIString_() const override { return QStringLiteral("uiHosts"); }
    void selectionLines_(const QVariant& userData, MenuPrologue& prologue) const override;
};

}  // namespace pack
}  // namespace plugin
