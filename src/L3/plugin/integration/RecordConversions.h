#pragma once
// How the record decorators hand lists and maps of a record to Python: each
// element an independent copy in a variant of its registered type.
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

#include "type/VornPackage.h"

namespace plugin {
namespace integration {

/// One variant per record, copies, in the vector's order.
template <class T>
QVariantList recordList(const QVector<T>& records) {
    QVariantList list;
    list.reserve(records.size());
    for (const T& r : records) {
        list.append(QVariant::fromValue(r));
    }
    return list;
}

/// Package entries by name; a later entry replaces an earlier one of the
/// same name.
QVariantMap packageMap(const QVector<type::VornPackage>& packages);
/// The same keys, each value as a text variant.
QVariantMap textMap(const QMap<QString, QString>& map);
/// "key=value" per key in ascending key order, joined by "," (empty for none).
QString reservationText(const QMap<QString, QString>& reservations);

}  // namespace integration
}  // namespace plugin
