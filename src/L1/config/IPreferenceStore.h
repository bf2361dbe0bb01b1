#pragma once

#include <QString>
#include <QVariant>
#include <memory>

#include "config/Preference.h"

namespace config {

/// What the centrally stored settings need of the central preference store:
/// per-user effective records with levels, definitions, writes and removals.
/// Every operation does nothing (or answers no record / false) while central
/// preferences are off.
class IPreferenceStore {
public:
    using PreferencePtr = std::shared_ptr<preference::Preference>;

    virtual ~IPreferenceStore() = default;

    /// The user's effective record of `key` (levels applied, a mandated value
    /// locking later levels). When the user has no value, `defaultValue` is
    /// not null and the preference is defined, a "Factory Defaults" record
    /// with the default is written and returned. Null when the preference is
    /// not defined or central preferences are off.
    virtual PreferencePtr preferenceForUser(const QString& key, const QString& user,
                                            const QVariant& defaultValue) = 0;
    /// Defines the preference (an empty key is a failed check).
    virtual void createPreference(const QString& key, const QString& description,
                                  const QString& typeName, int availableInPreferences,
                                  int pipeline) = 0;
    /// Writes the record's value, mandate and comment at its level, for the
    /// record's user at the user level and for all users at other levels;
    /// false when the store did not take it (refused, off or failed).
    virtual bool setValueForUserPreference(const PreferencePtr& record) = 0;
    /// Deletes the values of the user that the record's level implies.
    virtual void removeValueForUserPreference(const PreferencePtr& record) = 0;
    /// Whether a value of the record's key exists for the user its level implies.
    virtual bool preferenceExistsForUser(const PreferencePtr& record) = 0;
};

/// The store that the centrally stored settings use; none until start-up
/// installs one (then they behave as with central preferences off).
std::shared_ptr<IPreferenceStore> preferenceStore();
void setPreferenceStore(std::shared_ptr<IPreferenceStore> store);

}  // namespace config
