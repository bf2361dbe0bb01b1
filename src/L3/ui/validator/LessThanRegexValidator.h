#pragma once

#include <QRegExp>

#include "ui/validator/VornValidator.h"

namespace validator {

/// Text matching a pattern whose captured numbers all lie below the limit
/// (for example a resolution (\d+)x(\d+)).
class LessThanRegexValidator : public VornValidator {
public:
    LessThanRegexValidator(const QRegExp& expression, int limit);

    State validate(QString& input, int& pos) const override;

protected:
    QString statusString_() const override { return status_; }

private:
    QRegExp expression_;
    mutable QString status_;
    int limit_;
};

}  // namespace validator
