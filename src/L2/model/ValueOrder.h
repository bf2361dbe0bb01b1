#pragma once

#include <QVariant>

namespace model {

// A strict weak ordering of any two cell values or keys, so that sorting is
// defined whatever a list holds: invalid values first, then numbers (texts
// that read as numbers included) by value, then date-times, then times,
// then every other value by its text (case-sensitive). Within one kind it
// orders as type::lessThan does.
bool orderedLess(const QVariant& left, const QVariant& right);

}  // namespace model
