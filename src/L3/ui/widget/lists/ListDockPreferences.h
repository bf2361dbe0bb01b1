#pragma once
// What the list docks keep in the preference store: the user's grouping
// presets and Python level functions per list type. By default the central
// preference manager answers; while central preferences are off the presets
// are kept in the local settings instead (the level functions, Python code,
// only ever in the central store). Tests install a store of their own.

#include <QList>
#include <QString>
#include <QVector>
#include <functional>

#include "L4/preference/TreeModelLevelFunction.h"
#include "L4/preference/TreeModelPreset.h"

namespace ui {
namespace widget {

struct ListDockPreferences {
    std::function<QList<TreeModelPreset>(const QString& user, const QString& type)> presets;
    std::function<void(const QString& user, const TreeModelPreset& preset)> addPreset;
    std::function<void(const QString& user, const QString& type, const QString& name)> removePreset;
    std::function<QList<TreeModelLevelFunction>(const QString& user, const QString& type)>
        levelFunctions;
    /// Replaces the user's functions of one list type (an empty vector: none
    /// left); the other list's functions stay.
    std::function<void(const QString& user, const QString& type,
                       const QVector<TreeModelLevelFunction>& functions)>
        replaceLevelFunctions;

    /// Why the last preset change was not kept, for the user (may be empty).
    std::function<QString()> lastError;

    /// The store every dock uses.
    static const ListDockPreferences& current();
    /// Replaces it; an empty member falls back to the preference manager.
    static void install(const ListDockPreferences& preferences);
    /// The preference manager's store.
    static ListDockPreferences central();
};

}  // namespace widget
}  // namespace ui
