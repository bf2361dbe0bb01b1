/*
 * Builds the default set of preference callables and keeps the one set that current() hands out
 * and install() replaces. The three preset callables and lastError ask at each call whether
 * central preferences are supported, so a change of that setting needs no new install. With
 * support, calls go to the preference manager; without it, a change reads the type's whole list,
 * edits it and writes it back. The outcome of that write stays in a shared text until the next
 * write, which is what lastError returns.
 */
#include "ui/widget/lists/ListDockPreferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include "L5/lib/PreferenceManager.h"
#include "config/InternalConfigManager.h"

namespace ui {
namespace widget {

namespace {
// Built from central() at first use. The reference is not const because install() assigns through
// it.
ListDockPreferences& installed() {
    static ListDockPreferences store = ListDockPreferences::central();
    return store;
}

// Without the central store a user's presets are kept in the local
// settings, one JSON text per list type, so that "+" keeps what it is given.
QString& localError() {
    static QString error;
    return error;
}

QString localKey(const QString& type) {
    return QStringLiteral("treeModelPresets/%1").arg(type);
}

// A missing key or text that is not a JSON array yields an empty list, since array() is then
// empty.
QList<TreeModelPreset> localPresets(const QString& type) {
    QList<TreeModelPreset> out;
    const auto settings = config::InternalConfigManager::settings();
    const QJsonDocument doc =
        QJsonDocument::fromJson(settings->value(localKey(type)).toString().toUtf8());
    for (const QJsonValue& entry : doc.array()) {
        const QJsonObject o = entry.toObject();
        QStringList levels;
        for (const QJsonValue& level : o.value(QStringLiteral("levels")).toArray()) {
            levels << level.toString();
        }
        const QString name = o.value(QStringLiteral("name")).toString();
        // An entry that is no object reads as an empty one, so it has no name and is dropped here
        // too.
        if (!name.isEmpty()) {
            out << TreeModelPreset(name, type, levels);
        }
    }
    return out;
}

// Replaces the whole stored list of the type, keeping its order. One preset "x" with levels A and
// B becomes [{"levels":["A","B"],"name":"x"}].
void storeLocalPresets(const QString& type, const QList<TreeModelPreset>& presets) {
    QJsonArray array;
    for (const TreeModelPreset& p : presets) {
        QJsonObject o;
        o.insert(QStringLiteral("name"), p.name);
        o.insert(QStringLiteral("levels"), QJsonArray::fromStringList(p.state));
        array.append(o);
    }
    const auto settings = config::InternalConfigManager::settings();
    settings->setValue(localKey(type),
                       QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
    // setValue() alone may leave the value in memory; sync() writes it out, so the status is read
    // only afterwards. A write that succeeds empties the error text.
    settings->sync();
    localError() = settings->status() == QSettings::NoError
                       ? QString()
                       : QStringLiteral("The local settings file %1 could not be written.")
                             .arg(settings->fileName());
}
}  // namespace

ListDockPreferences ListDockPreferences::central() {
    ListDockPreferences p;
    p.presets = [](const QString& user, const QString& type) {
        if (!config::InternalConfigManager::supportsCentralizedPreferences()) {
            return localPresets(type);
        }
        return PreferenceManager::treeModelPresetsForUser(user, type);
    };
    p.addPreset = [](const QString& user, const TreeModelPreset& preset) {
        if (!config::InternalConfigManager::supportsCentralizedPreferences()) {
            QList<TreeModelPreset> presets = localPresets(preset.type);
            // Goes backwards so that a removal does not shift the indexes still to be visited.
            // Every preset of that name goes, then the new one is appended: adding A to A, B, C
            // gives B, C, A.
            for (int i = presets.size() - 1; i >= 0; --i) {
                if (presets.at(i).name == preset.name) {
                    presets.removeAt(i);
                }
            }
            presets << preset;
            storeLocalPresets(preset.type, presets);
            return;
        }
        PreferenceManager::addTreeModelPresetForUser(user, preset);
    };
    p.removePreset = [](const QString& user, const QString& type, const QString& name) {
        if (!config::InternalConfigManager::supportsCentralizedPreferences()) {
            QList<TreeModelPreset> presets = localPresets(type);
            // The user plays no part in the local store. If no preset has the name, the unchanged
            // list is still written, which also renews the error text.
            for (int i = presets.size() - 1; i >= 0; --i) {
                if (presets.at(i).name == name) {
                    presets.removeAt(i);
                }
            }
            storeLocalPresets(type, presets);
            return;
        }
        PreferenceManager::removeTreeModelPreset(user, type, name);
    };
    p.lastError = [] {
        if (!config::InternalConfigManager::supportsCentralizedPreferences()) {
            return localError();
        }
        return QStringLiteral("The central preference store did not keep it (the log says why).");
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

// Each member is filled in by itself, so a store that sets only presets still adds and removes
// through the default one. Installing a default-constructed value brings the default store back.
void ListDockPreferences::install(const ListDockPreferences& preferences) {
    const ListDockPreferences fallback = central();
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
    if (!p.lastError)
        p.lastError = fallback.lastError;
    // Assigned in place: a reference obtained earlier from current() sees the new callables.
    installed() = p;
}

}  // namespace widget
}  // namespace ui
