/*
 * Passes a cell that orders at or after the value: the sign of compareForOrdering() decides, and
 * zero passes too, unlike in GreaterThanComparator.
 */
#include "model/GreaterOrEqualToComparator.h"

#include "config/SettingsCatalogue.h"
#include "model/OrderingComparison.h"

namespace model {
namespace filter {

GreaterOrEqualToComparator::GreaterOrEqualToComparator()
    : Comparator(config::constants::configUIFilterColumnGreaterOrEqualTo.key) {}

bool GreaterOrEqualToComparator::compare_(const QString& cellText, const QString& value) const {
    return compareForOrdering(cellText, value, false) >= 0;
}

}  // namespace filter
}  // namespace model
