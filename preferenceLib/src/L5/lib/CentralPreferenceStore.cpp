/*
 * Adapts the settings layer's store interface to PreferenceManager's static functions. Each method
 * passes its arguments on unchanged and the class keeps no state, so separate objects act on the
 * same manager.
 */
#include "L5/lib/CentralPreferenceStore.h"

#include "L5/lib/PreferenceManager.h"

namespace preference {

CentralPreferenceStore::PreferencePtr CentralPreferenceStore::preferenceForUser(
    const QString& key, const QString& user, const QVariant& defaultValue) {
    return PreferenceManager::preferenceForUser(key, user, defaultValue);
}

void CentralPreferenceStore::createPreference(const QString& key, const QString& description,
                                              const QString& typeName, int availableInPreferences,
                                              int pipeline) {
    PreferenceManager::createPreference(key, description, typeName, availableInPreferences,
                                        pipeline);
}

bool CentralPreferenceStore::setValueForUserPreference(const PreferencePtr& record) {
    return PreferenceManager::setValueForUserPreference(record);
}

// No result comes back, unlike when a value is set; a caller who needs the outcome has to ask for
// it, for instance through preferenceExistsForUser.
void CentralPreferenceStore::removeValueForUserPreference(const PreferencePtr& record) {
    PreferenceManager::removeValueForUserPreference(record);
}

bool CentralPreferenceStore::preferenceExistsForUser(const PreferencePtr& record) {
    return PreferenceManager::preferenceExistsForUser(record);
}

}  // namespace preference
