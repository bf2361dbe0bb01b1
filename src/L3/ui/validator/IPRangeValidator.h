#pragma once

#include "ui/validator/VornValidator.h"

namespace validator {

/// An IPv4 address range written x.x.x.x/y: four parts from 0 to 255 and a
/// mask from 0 to 32. White space is taken out of the input as it is typed.
class IPRangeValidator : public VornValidator {
public:
    IPRangeValidator() = default;

    State validate(QString& input, int& pos) const override;

protected:
    QString statusString_() const override { return status_; }

private:
    mutable QString status_;
};

}  // namespace validator
