#pragma once

#include "config/IPreferenceStore.h"

namespace preference {

/// The central preference store as the settings layer sees it: every call
/// goes to PreferenceManager. Start-up installs it with
/// config::setPreferenceStore before the settings catalogue is built; while
/// central preferences are off it answers as the manager does (no record),
/// and the settings live in the local settings file.
class CentralPreferenceStore : public config::IPreferenceStore {
public:
    PreferencePtr preferenceForUser(const QString& key, const QString& user,
                                    const QVariant& defaultValue) override;
    void createPreference(const QString& key, const QString& description, const QString& typeName,
                          int availableInPreferences, int pipeline) override;
    bool setValueForUserPreference(const PreferencePtr& record) override;
    void removeValueForUserPreference(const PreferencePtr& record) override;
    bool preferenceExistsForUser(const PreferencePtr& record) override;
};

}  // namespace preference
