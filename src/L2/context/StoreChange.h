#pragma once
// What one applied batch changed in a row store (context/RowStore.h): the
// ids that came, the ids that went, and the ids whose row changed with the
// columns that changed. A model that shows the store's rows applies it in
// place: inserts the added rows, removes the removed ones and announces
// dataChanged only for the changed columns of the changed rows.

#include <QMetaType>
#include <QVariant>
#include <QVector>

namespace context {

struct StoreChange {
    /// A changed row: its id and its changed columns, bit c for column c
    /// (columns from 63 on share bit 63). No bit set: only the row's record
    /// is newer, every shown value is the same.
    struct Changed {
        QVariant id;
        quint64 columns = 0;
    };
    static constexpr int kLastColumnBit = 63;
    static quint64 columnBit(int column) {
        return quint64(1) << (column < kLastColumnBit ? column : kLastColumnBit);
    }

    /// Ids new to the store, in the order the batch held them.
    QVector<QVariant> added;
    /// Ids taken out, in the order of their removal (only ids it held).
    QVector<QVariant> removed;
    QVector<Changed> changed;
    /// The change is (part of) a full reload: the rows the farm holds now
    /// replace those the store held.
    bool reload = false;

    bool isEmpty() const { return added.isEmpty() && removed.isEmpty() && changed.isEmpty(); }
};

}  // namespace context

Q_DECLARE_METATYPE(context::StoreChange)
