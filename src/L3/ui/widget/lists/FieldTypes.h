#pragma once
// The kinds of search field and the helpers they share.

#include <QList>
#include <QVariant>
#include <memory>

#include "model/Term.h"

namespace ui {
namespace widget {
namespace fieldtype {

class FieldTypeWidget;

/// A new field type object for the value's type: text, 32-bit integer or
/// date-time; null for any other type (no kind exists for it).
std::shared_ptr<FieldTypeWidget> buildField(const QVariant& value);

namespace util {

/// The bounds the comparison terms give: "<" and "<=" raise the upper
/// bound (value - 1, value), ">" and ">=" lower the lower bound (value + 1,
/// value); other operators are ignored, values that are no number count
/// as 0. Starts from lower 2147483647, upper 0, no bounds.
void computeRangeFromTerms(const QList<model::Term>& terms, int& lower, int& upper, bool& hasLower,
                           bool& hasUpper);

}  // namespace util
}  // namespace fieldtype
}  // namespace widget
}  // namespace ui
