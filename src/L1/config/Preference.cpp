/*
 * Builds a preference value from its parts and refuses one that lacks a key or a type.
 */
#include "config/Preference.h"

#include "exception/Assert.h"

namespace preference {

Preference::Preference(QString key, QString type, QString level, QVariant value, QString username,
                       qint32 version, bool mandated, qint32 pipeline)
    : key_(std::move(key)),
      type_(std::move(type)),
      level_(std::move(level)),
      value_(std::move(value)),
      username_(std::move(username)),
      version_(version),
      pipeline_(pipeline),
      mandated_(mandated) {
    // The checks read the members, because the parameters have been moved from by this point.
    VN_ASSERT(!key_.isEmpty(), QStringLiteral("Preference key cannot be empty"));
    VN_ASSERT(!type_.isEmpty(), QStringLiteral("Preference type cannot be empty"));
}

}  // namespace preference
