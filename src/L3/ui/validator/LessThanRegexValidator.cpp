/*
 * Matches the whole text against a pattern and then requires each captured number to be below the
 * limit. Both kinds of failure leave the text editable and set a message.
 */
#include "ui/validator/LessThanRegexValidator.h"

namespace validator {

LessThanRegexValidator::LessThanRegexValidator(const QRegExp& expression, int limit)
    : expression_(expression), limit_(limit) {}

QValidator::State LessThanRegexValidator::validate(QString& input, int& /*pos*/) const {
    if (input.isEmpty()) {
        status_ = emptyFieldMessage();
        return Intermediate;
    }
    // exactMatch fills the captures of this copy; the member stays as built.
    QRegExp expression = expression_;
    if (expression.exactMatch(input)) {
        // The first entry is the whole match, not a number, so it is dropped. With (\d+)x(\d+) and
        // limit 4096, "5000x100" fails on 5000.
        const QStringList captures = expression.capturedTexts().mid(1);
        for (const QString& captured : captures) {
            if (captured.toInt() >= limit_) {
                status_ =
                    QStringLiteral("Value %1 must be lower than %2").arg(captured).arg(limit_);
                return Intermediate;
            }
        }
        return Acceptable;
    }
    QString readable = expression_.pattern();
    readable.replace(QStringLiteral("(\\d+)"), QStringLiteral("[number]"));
    readable.replace(QStringLiteral("\\."), QStringLiteral("."));
    // Passing both texts in one arg() call keeps a "%2" typed by the user from being replaced.
    status_ = QStringLiteral("Value %1 does not match required %2").arg(input, readable);
    return Intermediate;
}

}  // namespace validator
