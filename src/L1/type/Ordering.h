#pragma once

#include <QVariant>

namespace type {

// Ordering of column values for sorting. The left value's type decides: a
// date-time compares as date-times, a time as times, anything that converts
// to a number as numbers (a right value that does not convert counts as 0),
// everything else as case-sensitive texts by UTF-16 code units.
bool lessThan(const QVariant& left, const QVariant& right);

}  // namespace type
