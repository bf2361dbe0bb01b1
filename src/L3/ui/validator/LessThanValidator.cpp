/*
 * Accepts digit-only text whose number is below an exclusive limit; a larger number stays editable
 * with a message.
 */
#include "ui/validator/LessThanValidator.h"

namespace validator {

LessThanValidator::LessThanValidator(int limit)
    : digits_(QStringLiteral("^\\d+$")), limit_(limit) {}

QValidator::State LessThanValidator::validate(QString& input, int& /*pos*/) const {
    if (input.isEmpty()) {
        status_ = emptyFieldMessage();
        return Intermediate;
    }
    // The pattern has no sign, so "-5" is refused outright.
    if (!digits_.exactMatch(input)) {
        return Invalid;
    }
    if (input.toInt() < limit_) {
        return Acceptable;
    }
    status_ = QStringLiteral("Must be less than %1").arg(limit_);
    return Intermediate;
}

}  // namespace validator
