/*
 * Tests text against an expression first and a minimum length second, so a mismatch is refused
 * while a short match may still grow.
 */
#include "ui/validator/RegexValidator.h"

namespace validator {

RegexValidator::RegexValidator(const QRegExp& expression, int minimumLength,
                               bool emptyIsIntermediate)
    : expression_(expression),
      minimumLength_(minimumLength),
      emptyIsIntermediate_(emptyIsIntermediate) {}

QValidator::State RegexValidator::validate(QString& input, int& /*pos*/) const {
    if (input.isEmpty() && emptyIsIntermediate_) {
        return Intermediate;
    }
    if (!expression_.exactMatch(input)) {
        return Invalid;
    }
    if (!input.isEmpty()) {
        if (input.size() < minimumLength_) {
            status_ = minimumLengthMessage(minimumLength_);
            return Intermediate;
        }
        return Acceptable;
    }
    // Reached by empty text that the expression matches; empty input is therefore never
    // Acceptable.
    status_ = emptyFieldMessage();
    return Intermediate;
}

}  // namespace validator
