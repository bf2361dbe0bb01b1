/*
 * Passes a cell that compareForOrdering places before the value or level with it, with the flag
 * set that lets a date alone cover its whole day.
 */
#include "model/LessOrEqualToComparator.h"

#include "config/SettingsCatalogue.h"
#include "model/OrderingComparison.h"

namespace model {
namespace filter {

LessOrEqualToComparator::LessOrEqualToComparator()
    : Comparator(config::constants::configUIFilterColumnLessOrEqualTo.key) {}

bool LessOrEqualToComparator::compare_(const QString& cellText, const QString& value) const {
    return compareForOrdering(cellText, value, true) <= 0;
}

}  // namespace filter
}  // namespace model
