#include "model/NumericSortRules.h"

#include <QRegularExpression>
#include <QStringList>

#include "exception/Assert.h"

namespace model {

namespace {

const QRegularExpression& nonDigits() {
    static const QRegularExpression expression(QStringLiteral("\\D+"));
    return expression;
}

const QRegularExpression& dottedForm() {
    static const QRegularExpression expression(QStringLiteral("^(\\d+)\\D+(\\d+)$"));
    return expression;
}

const QRegularExpression& numberInside() {
    static const QRegularExpression expression(QStringLiteral("^.*(\\d+\\.?\\d*).*$"));
    return expression;
}

}  // namespace

void NumericSortRules::setNumerical(int column) {
    VN_ASSERT(column >= 0, QStringLiteral("Negative column requested"));
    numerical_.append(column);
}

void NumericSortRules::setDotNumerical(int column) {
    VN_ASSERT(column >= 0, QStringLiteral("Negative column requested"));
    dotted_.append(column);
}

void NumericSortRules::setPositionalNumerical(int column, int position) {
    VN_ASSERT(column >= 0, QStringLiteral("Negative column requested"));
    VN_ASSERT(position >= 1, QStringLiteral("Negative string position requested"));
    positional_.insert(column, position);
}

bool NumericSortRules::decide(int column, const QVariant& left, const QVariant& right,
                              bool* less) const {
    const auto position = positional_.constFind(column);
    if (position != positional_.cend()) {
        const QStringList l = left.toString().split(nonDigits(), Qt::SkipEmptyParts);
        const QStringList r = right.toString().split(nonDigits(), Qt::SkipEmptyParts);
        const int at = position.value() - 1;
        // Both must have the group; otherwise the plain ordering decides.
        if (l.size() > at && r.size() > at) {
            *less = l.at(at).toLongLong() < r.at(at).toLongLong();
            return true;
        }
        return false;
    }
    if (dotted_.contains(column)) {
        const QRegularExpressionMatch l = dottedForm().match(left.toString());
        const QRegularExpressionMatch r = dottedForm().match(right.toString());
        if (!l.hasMatch() || !r.hasMatch()) {
            return false;
        }
        const qlonglong lMajor = l.captured(1).toLongLong();
        const qlonglong rMajor = r.captured(1).toLongLong();
        *less = lMajor == rMajor ? l.captured(2).toLongLong() < r.captured(2).toLongLong()
                                 : lMajor < rMajor;
        return true;
    }
    if (numerical_.contains(column)) {
        const QString lText = left.toString();
        const QString rText = right.toString();
        bool isNumber = false;
        const double lNumber = lText.toDouble(&isNumber);
        if (isNumber) {
            *less = lNumber < rText.toDouble();
            return true;
        }
        const QRegularExpressionMatch l = numberInside().match(lText);
        const QRegularExpressionMatch r = numberInside().match(rText);
        if (l.hasMatch() && r.hasMatch()) {
            *less = l.captured(1).toDouble() < r.captured(1).toDouble();
            return true;
        }
        return false;
    }
    return false;
}

}  // namespace model
