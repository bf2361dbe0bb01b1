/*
 * Accepts digit-only text whose number lies strictly between two bounds, and keeps a message for
 * the tool tip when the number falls outside.
 */
#include "ui/validator/BetweenValidator.h"

namespace validator {

BetweenValidator::BetweenValidator(int lower, int upper)
    : digits_(QStringLiteral("^\\d+$")), lower_(lower), upper_(upper) {}

QValidator::State BetweenValidator::validate(QString& input, int& /*pos*/) const {
    if (input.isEmpty()) {
        status_ = emptyFieldMessage();
        return Intermediate;
    }
    if (!digits_.exactMatch(input)) {
        return Invalid;
    }
    const int value = input.toInt();
    // Both bounds are excluded: with 0 and 100, 1 to 99 pass.
    if (lower_ < value && value < upper_) {
        return Acceptable;
    }
    status_ = QStringLiteral("Must be greater than %1 and below %2").arg(lower_).arg(upper_);
    return Intermediate;
}

}  // namespace validator
