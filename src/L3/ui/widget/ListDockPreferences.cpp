/*
 * Keeps one program-wide set of callables that read and change tree-model presets and level
 * functions. central() builds the set that forwards to PreferenceManager, current() hands out the
 * set in use, and install() replaces it after filling its gaps from central().
 */
#include "ui/widget/ListDockPreferences.h"

#include "L5/lib/PreferenceManager.h"

namespace ui {
namespace widget {

namespace {
// Built from central() on first use, so current() works even when install() was never called.
ListDockPreferences& installed() {
    static ListDockPreferences store = ListDockPreferences::central();
    return store;
}
}  // namespace

ListDockPreferences ListDockPreferences::central() {
    ListDockPreferences p;
    p.presets = [](const QString& user, const QString& type) {
        return PreferenceManager::treeModelPresetsForUser(user, type);
    };
    p.addPreset = [](const QString& user, const TreeModelPreset& preset) {
        PreferenceManager::addTreeModelPresetForUser(user, preset);
    };
    p.removePreset = [](const QString& user, const QString& type, const QString& name) {
        PreferenceManager::removeTreeModelPreset(user, type, name);
    };
    p.levelFunctions = [](const QString& user, const QString& type) {
        return PreferenceManager::treeModelLevelFunctionsForUser(user, type);
    };
    p.replaceLevelFunctions = [](const QString& user, const QString& type,
                                 const QVector<TreeModelLevelFunction>& functions) {
        PreferenceManager::replaceTreeModelLevelFunctionForUser(user, type, functions);
    };
    return p;
}

const ListDockPreferences& ListDockPreferences::current() {
    return installed();
}

void ListDockPreferences::install(const ListDockPreferences& preferences) {
    const ListDockPreferences fallback = central();
    // The argument is const, so the gaps are filled in a copy. Callers may therefore supply only
    // the callables they want to replace; a set with none of them brings back the central
    // behaviour.
    ListDockPreferences p = preferences;
    if (!p.presets)
        p.presets = fallback.presets;
    if (!p.addPreset)
        p.addPreset = fallback.addPreset;
    if (!p.removePreset)
        p.removePreset = fallback.removePreset;
    if (!p.levelFunctions)
        p.levelFunctions = fallback.levelFunctions;
    if (!p.replaceLevelFunctions)
        p.replaceLevelFunctions = fallback.replaceLevelFunctions;
    // Assigned in place: references obtained earlier from current() stay valid and see the new
    // callables.
    installed() = p;
}

}  // namespace widget
}  // namespace ui
