/*
 * Makes the layer's value and record types known to Qt's meta-type system and gives some of them a
 * debug form. registerMetaTypes() does its work in one guarded pass: names first, then the map
 * conversion and the comparators, then the record names. The debug operators stand apart from
 * that; each changes or uses the caller's stream and restores its formatting on return.
 */
#include "type/ValueTypes.h"

#include <mutex>

#include "core/VnString.h"
#include "farm/VnQt.h"
#include "type/NetworkMessage.h"
#include "type/Path.h"
#include "type/VornCallback.h"
#include "type/VornItemData.h"
#include "type/VornJob.h"
#include "type/VornPackage.h"
#include "type/VornStatusTally.h"
#include "type/VornSubJob.h"
#include "type/VornWork.h"
#include "type/VornWorker.h"

namespace type {

void registerMetaTypes() {
    static std::once_flag once;
    // Threads that call while the first pass is running wait for it, so on return the types are
    // registered for every caller.
    std::call_once(once, [] {
        qRegisterMetaType<ChoiceValue>("ChoiceValue");
        qRegisterMetaType<StringMap>("StringMap");
        // This and the next registration give one type two names; both lead to the same type id.
        qRegisterMetaType<Table>("type::Table");
        // The Qt spelling of the table's type, which the converter registry
        // also accepts.
        qRegisterMetaType<Table>("QVector<QVector<QString> >");
        qRegisterMetaType<QVariantMapMap>("QVariantMapMap");
        qRegisterMetaType<QStringMap>("QStringMap");
        // QVariant::toMap() uses direct conversions only: without this one a
        // map of maps reads as an empty map.
        if (!QMetaType::hasRegisteredConverterFunction<QVariantMapMap, QVariantMap>()) {
            // Qt refuses a second converter for the same pair of types with a warning, hence the
            // check before it.
            QMetaType::registerConverter<QVariantMapMap, QVariantMap>(
                [](const QVariantMapMap& maps) {
                    // Each inner map is wrapped in a QVariant: {"a": {"x": 1}} keeps the key "a",
                    // whose value is now a variant holding {"x": 1}.
                    QVariantMap map;
                    for (auto it = maps.cbegin(); it != maps.cend(); ++it) {
                        map.insert(it.key(), it.value());
                    }
                    return map;
                });
        }
        // QVariant compares these by content only with their comparators;
        // without them two equal values compare unequal.
        QMetaType::registerEqualsComparator<ChoiceValue>();
        QMetaType::registerEqualsComparator<StringMap>();
        QMetaType::registerEqualsComparator<Table>();
        QMetaType::registerEqualsComparator<QVariantMapMap>();
        QMetaType::registerEqualsComparator<QStringMap>();
        QMetaType::registerEqualsComparator<Path>();
        qRegisterMetaType<Path>("type::Path");
        qRegisterMetaType<VornWork>("type::VornWork");
        qRegisterMetaType<VornSubJob>("type::VornSubJob");
        qRegisterMetaType<VornCallback>("type::VornCallback");
        qRegisterMetaType<VornPackage>("type::VornPackage");
        qRegisterMetaType<VornStatusTally>("type::VornStatusTally");
        qRegisterMetaType<VornJob>("type::VornJob");
        qRegisterMetaType<VornWorker>("type::VornWorker");
        qRegisterMetaType<VornItemData>("type::VornItemData");
        qRegisterMetaType<VornItemModelData>("type::VornItemModelData");
        qRegisterMetaType<NetworkMessage>("type::NetworkMessage");
    });
}

}  // namespace type

QDebug operator<<(QDebug debug, const VnString& value) {
    // Copies of a QDebug share their formatting state, so without the saver noquote() would also
    // act on whatever the caller prints next.
    QDebugStateSaver saver(debug);
    debug.noquote() << farm::toQString(value);
    return debug;
}

QDebug operator<<(QDebug debug, const ChoiceValue& value) {
    QDebugStateSaver saver(debug);
    // With nospace() the separators are just those written here; an empty choice list with "b"
    // selected prints () "b" under default quoting.
    debug.nospace() << '(';
    for (int i = 0; i < value.first.size(); ++i) {
        if (i > 0) {
            debug << ", ";
        }
        debug << value.first.at(i);
    }
    debug << ") " << value.second;
    return debug;
}

QDebug operator<<(QDebug debug, const StringMap& value) {
    QDebugStateSaver saver(debug);
    for (const auto& pair : value) {
        debug << pair.first << pair.second;
    }
    return debug;
}
