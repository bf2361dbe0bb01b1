#pragma once
// A context-menu plug-in whose action is a function of the program: the
// built-in actions of the lists and the external-viewer entries. It is a
// menu plug-in in everything the menus see (type "menu", context, group,
// folder structure, enable list, statuses, permission) but has no file.
#include <QVariant>
#include <functional>

#include "plugin/pack/MenuPlugin.h"

namespace plugin {
namespace pack {

class MenuFunctionPlugin : public MenuPlugin {
    Q_OBJECT
public:
    using Function = std::function<void(const QVariant&)>;

    /// Valid and enabled; the action text is the name. An empty group
    /// replaces the default "None" (and sorts first).
    MenuFunctionPlugin(const Function& function, const QString& name, const QString& context,
                       const QString& group, QObject* parent);
    /// The copy of an alias context: it still runs the same function.
    MenuFunctionPlugin(const MenuFunctionPlugin& other);

protected:
    /// Calls the function, then lets the context's menu context object
    /// refresh with {"input.userData": userData}.
    void run__(const QVariant& userData) override;

private:
    Function function_;
};

}  // namespace pack
}  // namespace plugin
