/*
 * Passes a cell only when compareForOrdering gives a negative result, so one level with the value
 * is left out.
 */
#include "model/LessThanComparator.h"

#include "config/SettingsCatalogue.h"
#include "model/OrderingComparison.h"

namespace model {
namespace filter {

LessThanComparator::LessThanComparator()
    : Comparator(config::constants::configUIFilterColumnLessThan.key) {}

bool LessThanComparator::compare_(const QString& cellText, const QString& value) const {
    return compareForOrdering(cellText, value, false) < 0;
}

}  // namespace filter
}  // namespace model
