/*
 * Runs validators in the order they were added and stops at the first that doesn't accept, taking
 * over its state and message. An empty list accepts everything.
 */
#include "ui/validator/ValidatorListValidator.h"

namespace validator {

void ValidatorListValidator::addValidator(VornValidator* validator) {
    if (validator != nullptr) {
        validators_.append(validator);
    }
}

QValidator::State ValidatorListValidator::validate(QString& input, int& pos) const {
    for (const VornValidator* validator : validators_) {
        const State state = validator->validate(input, pos);
        if (state != Acceptable) {
            status_ = validator->statusString();
            return state;
        }
    }
    return Acceptable;
}

}  // namespace validator
