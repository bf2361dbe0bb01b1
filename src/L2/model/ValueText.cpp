/*
 * Turns cell values into text; only date-times get a fixed pattern, in which "ap" makes hh the
 * twelve-hour clock.
 */
#include "model/ValueText.h"

#include <QDateTime>

namespace model {
namespace util {

QString toString(const QVariant& value) {
    if (value.userType() == QMetaType::QDateTime) {
        return value.toDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss ap"));
    }
    return value.toString();
}

QString plainText(const QVariant& value) {
    return value.toString();
}

}  // namespace util
}  // namespace model
