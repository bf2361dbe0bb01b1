/*
 * Picks the editor kind for a value's type and reduces comparison terms to one integer range.
 * Kinds are found in a map of prototypes, whose create() makes the object handed out, so fields
 * share no state.
 */
#include "ui/widget/lists/FieldTypes.h"

#include <QMap>
#include <algorithm>
#include <limits>

#include "ui/widget/lists/DateTypeWidget.h"
#include "ui/widget/lists/FieldTypeWidget.h"
#include "ui/widget/lists/IntTypeWidget.h"
#include "ui/widget/lists/StringTypeWidget.h"

namespace ui {
namespace widget {
namespace fieldtype {

std::shared_ptr<FieldTypeWidget> buildField(const QVariant& value) {
    // One prototype per kind, made on first use; every field gets a copy.
    static const QMap<int, std::shared_ptr<FieldTypeWidget>> prototypes{
        {QVariant::String, std::make_shared<StringTypeWidget>()},
        {QVariant::Int, std::make_shared<IntTypeWidget>()},
        {QVariant::DateTime, std::make_shared<DateTypeWidget>()},
    };
    // An invalid variant has a type that is not in the map either, so it ends in the null result
    // too.
    const auto prototype = prototypes.constFind(static_cast<int>(value.type()));
    if (prototype == prototypes.constEnd()) {
        return nullptr;
    }
    return prototype.value()->create();
}

namespace util {

// Several terms on one side give the widest range, not the narrowest: with the matching operators,
// "<20" and "<=30" give upper max(19, 30) = 30, and ">5" and ">=10" give lower min(6, 10) = 6. A
// bound means something only when its flag is set.
void computeRangeFromTerms(const QList<model::Term>& terms, int& lower, int& upper, bool& hasLower,
                           bool& hasUpper) {
    lower = std::numeric_limits<int>::max();
    upper = 0;
    hasLower = false;
    hasUpper = false;
    const QString lessThan = lessThanOperator();
    const QString lessOrEqual = lessOrEqualOperator();
    const QString greaterThan = greaterThanOperator();
    const QString greaterOrEqual = greaterOrEqualOperator();
    for (const model::Term& term : terms) {
        // A value that is no number counts as 0; the sums stay inside int.
        const qint64 value = term.value.toInt();
        if (term.op == lessThan) {
            hasUpper = true;
            // The sum is done in 64 bits. As upper starts at 0, it never becomes negative: "less
            // than 0" gives max(0, -1) = 0.
            upper = static_cast<int>(std::max<qint64>(upper, value - 1));
        } else if (term.op == lessOrEqual) {
            hasUpper = true;
            upper = std::max(upper, static_cast<int>(value));
        } else if (term.op == greaterThan) {
            hasLower = true;
            lower = static_cast<int>(std::min<qint64>(lower, value + 1));
        } else if (term.op == greaterOrEqual) {
            hasLower = true;
            lower = std::min(lower, static_cast<int>(value));
        }
    }
}

}  // namespace util
}  // namespace fieldtype
}  // namespace widget
}  // namespace ui
