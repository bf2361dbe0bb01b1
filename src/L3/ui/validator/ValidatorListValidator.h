#pragma once

#include <QList>

#include "ui/validator/VornValidator.h"

namespace validator {

/// Asks its validators in order; the first that does not accept decides.
/// The validators are not owned: whoever made them keeps them alive at least
/// as long as the list.
class ValidatorListValidator : public VornValidator {
public:
    ValidatorListValidator() = default;

    void addValidator(VornValidator* validator);
    State validate(QString& input, int& pos) const override;

protected:
    QString statusString_() const override { return status_; }

private:
    QList<VornValidator*> validators_;
    mutable QString status_;
};

}  // namespace validator
