#pragma once

#include <QFlags>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "type/ConfigDetail.h"

namespace config {

class IConfig;

/// The declaration of one setting of the settings catalogue: its detail
/// (area, key, label, default, place in Preferences) and how the catalogue
/// keeps it. Declaring a setting registers it: ConfigManager builds its
/// catalogue from all(), in the order of declaration, so that a new setting
/// is its declaration and nothing else.
///
/// Declarations are made before main (inline constants of the catalogue) or
/// on the GUI thread; the list is not locked. A declaration cannot be copied
/// (a copy would be a second registration); its detail can.
class Setting : public type::ConfigDetail {
public:
    /// Where the live setting keeps its value and when the catalogue makes it.
    enum Kind {
        /// With the run's storage kind (the central store, or the settings
        /// file when central preferences are off), made by init() and again
        /// by every rebuild.
        Stored,
        /// In the settings file, made with the catalogue (before init()).
        Local,
        /// In the settings file, made with the catalogue; 100 ms after
        /// init() it follows a central copy under "<KEY>_SYNC".
        Synched,
        /// In memory only, made by init() when the catalogue lacks it; never
        /// shown in Preferences.
        Memory,
        /// The farm's answer whether the current user is an administrator,
        /// made by vornSpecificInit().
        AdministratorAnswer,
    };

    enum Trait {
        NoTraits = 0x0,
        /// The VORNUI_<KEY> environment variable does not override it.
        NotFromEnvironment = 0x1,
        /// Shown in Preferences but not editable there.
        NotEditable = 0x2,
    };
    Q_DECLARE_FLAGS(Traits, Trait)

    /// `keyValues` are handed to the live setting's key values (what the
    /// Preferences editors read, such as "list_type" or "columnCount").
    Setting(QString area, QString group, QString key, QString label, QString description,
            QVariant defaultValue, qint32 position, bool availableInPreferences, Kind kind = Stored,
            Traits traits = NoTraits, QVariantMap keyValues = QVariantMap());
    ~Setting();

    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

    Kind kind() const { return kind_; }
    Traits traits() const { return traits_; }
    const QVariantMap& keyValues() const { return keyValues_; }

    /// Gives a live setting made for this declaration what the declaration
    /// asks beyond its detail: whether Preferences shows it and may edit it,
    /// whether the environment overrides it, and its key values.
    void applyTo(IConfig& setting) const;

    /// Every declared setting, in the order of declaration.
    static const QList<const Setting*>& all();

private:
    static QList<const Setting*>& registry();

    Kind kind_;
    Traits traits_;
    QVariantMap keyValues_;
};

}  // namespace config

Q_DECLARE_OPERATORS_FOR_FLAGS(config::Setting::Traits)
