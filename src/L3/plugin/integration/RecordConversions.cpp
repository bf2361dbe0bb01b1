/*
 * Turns record containers into maps and text for Python, leaving the source untouched.
 */
#include "plugin/integration/RecordConversions.h"

#include <QStringList>

namespace plugin {
namespace integration {

QVariantMap packageMap(const QVector<type::VornPackage>& packages) {
    QVariantMap map;
    for (const type::VornPackage& p : packages) {
        // insert overwrites an existing key: entries a=1, b=2, a=3 leave a=3 and b=2.
        map.insert(p.name, QVariant::fromValue(p));
    }
    return map;
}

QVariantMap textMap(const QMap<QString, QString>& map) {
    QVariantMap out;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        out.insert(it.key(), it.value());
    }
    return out;
}

QString reservationText(const QMap<QString, QString>& reservations) {
    QStringList pieces;
    for (auto it = reservations.constBegin(); it != reservations.constEnd(); ++it) {
        // Keys and values are not escaped: a=1 and b=2 give "a=1,b=2".
        pieces << QStringLiteral("%1=%2").arg(it.key(), it.value());
    }
    return pieces.join(QLatin1Char(','));
}

}  // namespace integration
}  // namespace plugin
