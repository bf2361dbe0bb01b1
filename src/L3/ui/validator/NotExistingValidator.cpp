/*
 * Checks a proposed name for emptiness, then length, then clashes with a list copied at
 * construction, so names added elsewhere later are not noticed. Each failure is Intermediate,
 * since further typing can cure it.
 */
#include "ui/validator/NotExistingValidator.h"

namespace validator {

NotExistingValidator::NotExistingValidator(const QString& itemName,
                                           const QStringList& existingValues, int minimumLength)
    : existingValues_(existingValues),
      itemName_(itemName),
      status_(QStringLiteral("Ok")),
      minimumLength_(minimumLength) {}

QValidator::State NotExistingValidator::validate(QString& input, int& /*pos*/) const {
    if (input.isEmpty()) {
        status_ = emptyFieldMessage();
        return Intermediate;
    }
    if (input.size() < minimumLength_) {
        status_ = minimumLengthMessage(minimumLength_);
        return Intermediate;
    }
    // Whole entries are compared: "Shot" clashes with "shot" but not with "shot2".
    if (existingValues_.contains(input, Qt::CaseInsensitive)) {
        status_ = QStringLiteral("This %1 is already in use.").arg(itemName_);
        return Intermediate;
    }
    return Acceptable;
}

}  // namespace validator
