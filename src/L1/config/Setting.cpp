#include "config/Setting.h"

#include <utility>

#include "config/IConfig.h"

namespace config {

Setting::Setting(QString area, QString group, QString key, QString label, QString description,
                 QVariant defaultValue, qint32 position, bool availableInPreferences, Kind kind,
                 Traits traits, QVariantMap keyValues)
    : type::ConfigDetail(std::move(area), std::move(group), std::move(key), std::move(label),
                         std::move(description), std::move(defaultValue), position,
                         availableInPreferences),
      kind_(kind),
      traits_(traits),
      keyValues_(std::move(keyValues)) {
    registry().append(this);
}

Setting::~Setting() {
    registry().removeOne(this);
}

void Setting::applyTo(IConfig& setting) const {
    // What a memory setting holds is learned during the run (the supervisor's
    // ping reply), not chosen by the user: Preferences never shows it.
    setting.setAvailableInPreferences(availableInPreferences && kind_ != Memory);
    if (traits_.testFlag(NotEditable)) {
        setting.setEditable(false);
    }
    if (traits_.testFlag(NotFromEnvironment)) {
        setting.dissallowSetByEnvironment();
    }
    for (auto it = keyValues_.cbegin(); it != keyValues_.cend(); ++it) {
        setting.setKeyValue(it.key(), it.value());
    }
}

const QList<const Setting*>& Setting::all() {
    return registry();
}

QList<const Setting*>& Setting::registry() {
    // Made by the first declaration, so that it outlives every declaration.
    static QList<const Setting*> declared;
    return declared;
}

}  // namespace config
