#pragma once

#include <QStringList>

#include "ui/validator/VornValidator.h"

namespace validator {

/// A new name: long enough and not among the existing ones (case ignored).
class NotExistingValidator : public VornValidator {
public:
    NotExistingValidator(const QString& itemName, const QStringList& existingValues,
                         int minimumLength);

    State validate(QString& input, int& pos) const override;

protected:
    QString statusString_() const override { return status_; }

private:
    QStringList existingValues_;
    QString itemName_;
    mutable QString status_;
    int minimumLength_;
};

}  // namespace validator
