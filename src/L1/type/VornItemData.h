#pragma once

#include <QDataStream>
#include <QMap>
#include <QMetaType>
#include <QVariant>
#include <memory>

#include "type/VornElement.h"

// Rows are keyed by QVariant. Qt 5.15 deprecates QVariant's operator<, which
// QMap's default key comparison calls; keep its ordering (the change feed's
// peer orders its maps by it) without the warning in every user of the map.
//
// Two texts are ordered by their code units: Qt 5 compares texts inside a
// QVariant without regard to letter case and then calls neither less than
// the other, so "render01" and "Render01" would be one key of the map.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
template <>
inline bool qMapLessThanKey<QVariant>(const QVariant& key1, const QVariant& key2) {
    if (key1.userType() == QMetaType::QString && key2.userType() == QMetaType::QString) {
        return *static_cast<const QString*>(key1.constData()) <
               *static_cast<const QString*>(key2.constData());
    }
    return key1 < key2;
}
QT_WARNING_POP

namespace type {

// One row of an item model: column values by column number and the row's
// record, which is shared with the tree node that shows it.
class VornItemData {
public:
    static constexpr int kJob = 0;
    static constexpr int kWorker = 2;

    QMap<int, QVariant> values;
    std::shared_ptr<VornElement> element;
    // 0 for a job row, 2 for a worker row.
    int kind = kJob;
};

// Rows keyed by their element's unique identifier.
using VornItemModelData = QMap<QVariant, VornItemData>;

// Change-feed form: kind, values, then the record the kind calls for (a job
// for kind 0, a worker for kind 2, none otherwise).
//
// The writer follows `kind`, not the element, so that every frame it writes
// reads back in step: a row of kind 0 or 2 whose element is missing or of
// the other kind carries a default record of its kind, and a row of any other
// kind carries none. The reader reads a record of a kind other than the
// element's into a fresh record, which replaces the element.
QDataStream& operator<<(QDataStream& out, const VornItemData& row);
QDataStream& operator>>(QDataStream& in, VornItemData& row);

// Rows keyed by identifier, greatest key first.
QDataStream& operator<<(QDataStream& out, const VornItemModelData& rows);
QDataStream& operator>>(QDataStream& in, VornItemModelData& rows);

}  // namespace type

Q_DECLARE_METATYPE(type::VornItemData)
Q_DECLARE_METATYPE(type::VornItemModelData)
