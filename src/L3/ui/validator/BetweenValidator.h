#pragma once

#include <QRegExp>

#include "ui/validator/VornValidator.h"

namespace validator {

/// A whole number strictly between the two bounds.
class BetweenValidator : public VornValidator {
public:
    BetweenValidator(int lower, int upper);

    State validate(QString& input, int& pos) const override;

protected:
    QString statusString_() const override { return status_; }

private:
    QRegExp digits_;
    mutable QString status_;
    int lower_;
    int upper_;
};

}  // namespace validator
