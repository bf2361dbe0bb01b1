/*
 * Runs a C++ callable as a menu action. The empty path given to the base constructor keeps it from
 * loading a Python file, so the constructor fills in the fields itself; a run calls the function
 * first and refreshes the context object afterwards.
 */
#include "plugin/pack/MenuFunctionPlugin.h"

namespace plugin {
namespace pack {

MenuFunctionPlugin::MenuFunctionPlugin(const Function& function, const QString& name,
                                       const QString& context, const QString& group,
                                       QObject* parent)
    : MenuPlugin(QString(), QString(), parent), function_(function) {
    name_ = name;
    type_ = QStringLiteral("menu");
    context_ = context;
    group_ = group;
    valid_ = true;
    enabled_ = true;
    setText(name_);
}

MenuFunctionPlugin::MenuFunctionPlugin(const MenuFunctionPlugin& other)
    : MenuPlugin(QString(), QString(), other.parent()), function_(other.function_) {
    copyBaseFrom(other);
    copyMenuFrom(other);
}

void MenuFunctionPlugin::run__(const QVariant& userData) {
    if (function_) {
        function_(userData);
    }
    // A context name without an entry, or with a null one, only skips the refresh; the function
    // has already run.
    const auto found = contexts().constFind(context_);
    if (found != contexts().constEnd() && *found) {
        QMap<QString, QVariant> result;
        result.insert(QStringLiteral("input.userData"), userData);
        (*found)->refreshContextObjects(result);
    }
}

}  // namespace pack
}  // namespace plugin
