/*
 * Passes a cell only when compareForOrdering() ranks it above the value, so an equal cell fails,
 * as does a time within a bare date's day.
 */
#include "model/GreaterThanComparator.h"

#include "config/SettingsCatalogue.h"
#include "model/OrderingComparison.h"

namespace model {
namespace filter {

GreaterThanComparator::GreaterThanComparator()
    : Comparator(config::constants::configUIFilterColumnGreaterThan.key) {}

bool GreaterThanComparator::compare_(const QString& cellText, const QString& value) const {
    return compareForOrdering(cellText, value, true) > 0;
}

}  // namespace filter
}  // namespace model
