/*
 * Declares a validator for digit-only numbers under a fixed limit.
 */
#pragma once

#include <QRegExp>

#include "ui/validator/VornValidator.h"

namespace validator {

/// A whole number below the limit.
class LessThanValidator : public VornValidator {
public:
    explicit LessThanValidator(int limit);

    State validate(QString& input, int& pos) const override;

protected:
    QString statusString_() const override { return status_; }

private:
    QRegExp digits_;
    // Mutable because validate() is const yet records the message that statusString_() returns.
    mutable QString status_;
    int limit_;
};

}  // namespace validator
