#pragma once

#include <QString>
#include <QValidator>

namespace validator {

/// A validator that, besides its verdict, says in words why the text is not
/// acceptable yet (the status text, shown as a tool tip while typing).
class VornValidator : public QValidator {
public:
    VornValidator() : QValidator(nullptr) {}
    ~VornValidator() override = default;

    QString statusString() const { return statusString_(); }

protected:
    virtual QString statusString_() const = 0;
};

/// The two messages the family shares.
QString emptyFieldMessage();
QString minimumLengthMessage(int minimumLength);

}  // namespace validator
