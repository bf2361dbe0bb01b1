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

OrderedValue::OrderedValue(const QVariant& value) : value(&value) {
    kind = static_cast<int>(kindOf(value, &number));
}

bool orderedLess(const OrderedValue& left, const OrderedValue& right) {
    if (left.kind != right.kind) {
        return left.kind < right.kind;
    }
    switch (static_cast<Kind>(left.kind)) {
        case Kind::Invalid:
            return false;
        case Kind::Number:
            // NaN after every other number.
            if (std::isnan(left.number) || std::isnan(right.number)) {
                return !std::isnan(left.number) && std::isnan(right.number);
            }
            return left.number < right.number;
        case Kind::DateTime:
            return left.value->toDateTime() < right.value->toDateTime();
        case Kind::Time:
            return left.value->toTime() < right.value->toTime();
        case Kind::Text:
            // Two texts compare where they are, without a copy of each.
            if (left.value->userType() == QMetaType::QString &&
                right.value->userType() == QMetaType::QString) {
                return *static_cast<const QString*>(left.value->constData()) <
                       *static_cast<const QString*>(right.value->constData());
            }
            return left.value->toString() < right.value->toString();
    }
    return false;
}

bool orderedLess(const QVariant& left, const QVariant& right) {
    return orderedLess(OrderedValue(left), OrderedValue(right));
}

}  // namespace model
