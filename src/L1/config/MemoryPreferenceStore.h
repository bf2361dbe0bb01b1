#pragma once

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <mutex>

#include "config/IPreferenceStore.h"

namespace config {
namespace pack {

/// A central preference store kept in memory, with the central store's
/// rules: levels in the order "Factory Defaults", "Studio Defaults",
/// "Project Defaults", "User Defaults" (an unknown level counts as the user
/// level), values of every level but the user level shared by all users
/// ("!all"), later levels winning unless an earlier value is mandated.
/// Used where no database is at hand (tests, a program run without one).
///
/// It can also play a store whose database fails: while failing, every
/// operation reports the failure through the error handler (by default,
/// nothing) and acts as with central preferences off.
class MemoryPreferenceStore : public IPreferenceStore {
public:
    MemoryPreferenceStore();

    PreferencePtr preferenceForUser(const QString& key, const QString& user,
                                    const QVariant& defaultValue) override;
    void createPreference(const QString& key, const QString& description, const QString& typeName,
                          int availableInPreferences, int pipeline) override;
    bool setValueForUserPreference(const PreferencePtr& record) override;
    void removeValueForUserPreference(const PreferencePtr& record) override;
    bool preferenceExistsForUser(const PreferencePtr& record) override;

    /// Whether central preferences are on; asked before every operation.
    void setEnabledCheck(std::function<bool()> enabled);
    /// While failing, operations call the error handler and do nothing.
    void setFailing(bool failing);
    void setErrorHandler(std::function<void()> handler);

    /// Number of preferenceForUser calls so far.
    int lookupCount() const;
    /// Number of values written so far.
    int writeCount() const;
    bool isDefined(const QString& key) const;
    QString definedType(const QString& key) const;
    /// The stored row of a key at a level for a user ("!all" for shared
    /// levels); null when there is none.
    PreferencePtr storedValue(const QString& key, const QString& level, const QString& user) const;

private:
    struct Definition {
        QString type;
        QString description;
        int availableInPreferences = 0;
        int pipeline = 0;
    };
    struct Row {
        QString key;
        QString level;
        QString user;
        QVariant value;
        bool mandated = false;
        QString comment;
    };

    bool usable();  // false (after reporting) while failing or switched off
    static int levelOrder(const QString& level);
    static QString storingUser(const QString& user, const QString& level);
    int findRow(const QString& key, const QString& level, const QString& user) const;
    bool existsFor(const PreferencePtr& record) const;

    mutable std::mutex mutex_;
    QMap<QString, Definition> definitions_;
    QVector<Row> rows_;
    std::function<bool()> enabled_;
    std::function<void()> errorHandler_;
    bool failing_ = false;
    int lookups_ = 0;
    int writes_ = 0;
};

}  // namespace pack
}  // namespace config
