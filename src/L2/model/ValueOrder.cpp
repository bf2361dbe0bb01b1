#include "model/ValueOrder.h"

#include <QDateTime>
#include <QTime>
#include <cmath>

namespace model {

namespace {

enum class Kind { Invalid, Number, DateTime, Time, Text };

Kind kindOf(const QVariant& value, double* number) {
    if (!value.isValid()) {
        return Kind::Invalid;
    }
    const int type = value.userType();
    if (type == QMetaType::QDateTime) {
        return Kind::DateTime;
    }
    if (type == QMetaType::QTime) {
        return Kind::Time;
    }
    bool isNumber = false;
    *number = value.toDouble(&isNumber);
    return isNumber ? Kind::Number : Kind::Text;
}

}  // namespace

bool orderedLess(const QVariant& left, const QVariant& right) {
    double leftNumber = 0;
    double rightNumber = 0;
    const Kind leftKind = kindOf(left, &leftNumber);
    const Kind rightKind = kindOf(right, &rightNumber);
    if (leftKind != rightKind) {
        return leftKind < rightKind;
    }
    switch (leftKind) {
        case Kind::Invalid:
            return false;
        case Kind::Number:
            // NaN after every other number.
            if (std::isnan(leftNumber) || std::isnan(rightNumber)) {
                return !std::isnan(leftNumber) && std::isnan(rightNumber);
            }
            return leftNumber < rightNumber;
        case Kind::DateTime:
            return left.toDateTime() < right.toDateTime();
        case Kind::Time:
            return left.toTime() < right.toTime();
        case Kind::Text:
            return left.toString() < right.toString();
    }
    return false;
}

}  // namespace model
