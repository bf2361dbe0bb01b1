#pragma once

#include <QVariant>

namespace model {

// A strict weak ordering of any two cell values or keys, so that sorting is
// defined whatever a list holds: invalid values first, then numbers (texts
// that read as numbers included) by value, then date-times, then times,
// then every other value by its text (case-sensitive). Within one kind it
// orders as type::lessThan does.
bool orderedLess(const QVariant& left, const QVariant& right);

// What orderedLess reads of a value before it compares: its kind and, for a
// number, its value. Worked out once for a value that is compared often
// (a text read as a number costs more than the comparison itself).
struct OrderedValue {
    explicit OrderedValue(const QVariant& value);
    const QVariant* value;  // the value itself, which must outlive this
    int kind = 0;
    double number = 0;
};
// As orderedLess of the two values.
bool orderedLess(const OrderedValue& left, const OrderedValue& right);

}  // namespace model
