#pragma once
// What the item model and the tree proxy over it share: the roles a changed
// value is announced for, and the background of rows that nothing colours.
#include <QVariant>
#include <QVector>
#include <memory>

#include "type/VornItem.h"

namespace model {

/// The roles a changed cell is announced for: shown and edited.
inline const QVector<int> kDisplayAndEdit{Qt::DisplayRole, Qt::EditRole};

/// The background of a row that no function colours: none.
inline QVariant noBackground(const std::shared_ptr<type::VornItem>&) {
    return QVariant();
}

}  // namespace model
