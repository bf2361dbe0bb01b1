/*
 * Turns a menu selection into a short Python prologue and evaluates it in the main context, with
 * each list kind supplying its own selection lines through selectionLines_().
 */
#include "plugin/pack/IMenuPluginContext.h"

#include "bridge/PluginPython.h"
#include "python/VornPython.h"

namespace plugin {
namespace pack {

IMenuPluginContext::~IMenuPluginContext() = default;

MenuPrologue IMenuPluginContext::prologue(const QVariant& userData,
                                          const QString& registeredName) const {
    MenuPrologue p;
    // The name travels as a variable and getattr() looks it up, so quotes or other special
    // characters in it cannot break the Python line.
    p.variables.insert(QStringLiteral("_vn_registered_name"), registeredName);
    p.lines.append(QStringLiteral("plugin = getattr(vornui.plugins, _vn_registered_name)"));
    selectionLines_(userData, p);
    return p;
}

bool IMenuPluginContext::generatePythonForContext_(const QVariant& userData,
                                                   const QString& registeredName,
                                                   PythonQtError* error) const {
    // Built first: a malformed selection fails before anything runs.
    const MenuPrologue p = prologue(userData, registeredName);
    PythonQtObjectPtr context = util::getMainVornPythonContext();
    // Variables go in before the text is evaluated, because its first line already reads
    // _vn_registered_name.
    for (auto it = p.variables.constBegin(); it != p.variables.constEnd(); ++it) {
        context.addVariable(it.key(), it.value());
    }
    return evalLogged(context, p.text(),
                      QStringLiteral("Preparing the %1 of plugin %2").arg(name_(), registeredName),
                      error);
}

}  // namespace pack
}  // namespace plugin
