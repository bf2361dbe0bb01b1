/*
 * Builds two ready-to-show English sentences, the second with the given number put in for %1.
 */
#include "ui/validator/VornValidator.h"

namespace validator {

QString emptyFieldMessage() {
    return QStringLiteral("This field must not be empty.");
}

QString minimumLengthMessage(int minimumLength) {
    return QStringLiteral("This field must be longer than %1.").arg(minimumLength);
}

}  // namespace validator
