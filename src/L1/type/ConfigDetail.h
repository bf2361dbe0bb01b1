#pragma once

#include <QDebug>
#include <QString>
#include <QVariant>
#include <utility>

namespace type {

/// The declaration of one user setting. The default's type name
/// (QVariant::typeName) is the setting's type everywhere: in the setting
/// objects, the settings file, the central store and the Preferences editors.
struct ConfigDetail {
    QString area;
    QString group;
    QString key;
    QString label;
    QString description;
    QVariant defaultValue;
    qint32 position = 0;
    bool availableInPreferences = false;

    ConfigDetail() = default;
    ConfigDetail(QString area_, QString group_, QString key_, QString label_, QString description_,
                 QVariant defaultValue_, qint32 position_, bool availableInPreferences_)
        : area(std::move(area_)),
          group(std::move(group_)),
          key(std::move(key_)),
          label(std::move(label_)),
          description(std::move(description_)),
          defaultValue(std::move(defaultValue_)),
          position(position_),
          availableInPreferences(availableInPreferences_) {}

    /// The setting's type: the default's type name, empty for a null default.
    QString typeName() const;
};

}  // namespace type

/// "Area: .. Group: .. Key: .. Position: .. Default: .. In Preferences: true|false".
QDebug operator<<(QDebug debug, const type::ConfigDetail& detail);
