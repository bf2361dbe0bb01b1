#include "plugin/pack/MenuPluginHostContext.h"

namespace plugin {
namespace pack {

void MenuPluginHostContext::selectionLines_(const QVariant& userData,
                                            MenuPrologue& prologue) const {
    QStringList names = userData.toStringList();
    // An empty selection asks for one empty name, as the query always has.
    if (names.isEmpty()) {
        names.append(QString());
    }
    prologue.variables.insert(QStringLiteral("_vn_host_names"), names);
    prologue.lines << QStringLiteral("uiHosts = []")
                   << QStringLiteral("hosts = vn.hostinfo(name = list(_vn_host_names))")
                   << QStringLiteral("uiHosts = [VnUIHost(host) for host in hosts]");
}

}  // namespace pack
}  // namespace plugin
