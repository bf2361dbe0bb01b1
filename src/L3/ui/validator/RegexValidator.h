#pragma once

#include <QRegExp>

#include "ui/validator/VornValidator.h"

namespace validator {

/// Refuses text that the expression does not match; accepts a match of at
/// least the minimum length.
class RegexValidator : public VornValidator {
public:
    RegexValidator(const QRegExp& expression, int minimumLength, bool emptyIsIntermediate);

    State validate(QString& input, int& pos) const override;

protected:
    QString statusString_() const override { return status_; }

private:
    QRegExp expression_;
    mutable QString status_;
    int minimumLength_;
    bool emptyIsIntermediate_;
};

}  // namespace validator
