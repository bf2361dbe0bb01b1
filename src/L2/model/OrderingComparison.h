#pragma once

#include <QString>

namespace model {
namespace filter {

// How a cell's text orders against a term's value for the four ordering
// operators: negative, zero or positive. Dates first (both texts read as
// date-times; with `valueAtEndOfDay` a value that is a date alone stands
// for the end of its day), then numbers (both read entirely as 32-bit
// floating-point numbers), then the texts by UTF-16 code units.
int compareForOrdering(const QString& cellText, const QString& value, bool valueAtEndOfDay);

}  // namespace filter
}  // namespace model
