/*
 * Compares two column values by trying date-time, time, number and text in turn.
 */
#include "type/Ordering.h"

#include <QDateTime>
#include <QTime>

namespace type {

bool lessThan(const QVariant& left, const QVariant& right) {
    const int leftType = left.userType();
    if (leftType == QMetaType::QDateTime) {
        return left.toDateTime() < right.toDateTime();
    }
    if (leftType == QMetaType::QTime) {
        return left.toTime() < right.toTime();
    }
    bool isNumber = false;
    // Texts that convert count as numbers too, so "9" sorts before "10".
    const double leftNumber = left.toDouble(&isNumber);
    if (isNumber) {
        return leftNumber < right.toDouble();
    }
    return left.toString() < right.toString();
}

}  // namespace type
