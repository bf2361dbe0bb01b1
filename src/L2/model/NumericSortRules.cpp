#include "model/NumericSortRules.h"

#include <QRegularExpression>
#include <QStringList>

#include "exception/Assert.h"
#include "model/ValueOrder.h"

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

// One run of a text: all digits or no digit.
struct Run {
    QStringRef text;
    bool digits = false;
};

Run nextRun(const QString& text, int* at) {
    const int start = *at;
    const bool digits = text.at(start).isDigit();
    int end = start + 1;
    while (end < text.size() && text.at(end).isDigit() == digits) {
        ++end;
    }
    *at = end;
    return Run{text.midRef(start, end - start), digits};
}

// Digit runs by value, however long: leading zeros dropped, then the
// longer run is the bigger number, then the digits decide.
int compareDigits(const QStringRef& left, const QStringRef& right) {
    auto trimmed = [](const QStringRef& run) {
        int zeros = 0;
        while (zeros + 1 < run.size() && run.at(zeros) == QLatin1Char('0')) {
            ++zeros;
        }
        return run.mid(zeros);
    };
    const QStringRef l = trimmed(left);
    const QStringRef r = trimmed(right);
    if (l.size() != r.size()) {
        return l.size() < r.size() ? -1 : 1;
    }
    return l.compare(r, Qt::CaseSensitive);
}

// A text run against a digit run: the run's first character against the
// digits, so the answer is the same for every digit run.
int compareTextWithDigits(const QStringRef& text) {
    return text.at(0).toCaseFolded() < QLatin1Char('0') ? -1 : 1;
}

}  // namespace

bool naturalLess(const QString& left, const QString& right) {
    int l = 0;
    int r = 0;
    while (l < left.size() && r < right.size()) {
        const Run a = nextRun(left, &l);
        const Run b = nextRun(right, &r);
        int order = 0;
        if (a.digits && b.digits) {
            order = compareDigits(a.text, b.text);
        } else if (!a.digits && !b.digits) {
            order = a.text.compare(b.text, Qt::CaseInsensitive);
        } else {
            order = a.digits ? -compareTextWithDigits(b.text) : compareTextWithDigits(a.text);
        }
        if (order != 0) {
            return order < 0;
        }
    }
    if ((l < left.size()) != (r < right.size())) {
        return r < right.size();  // the shorter text first
    }
    return left < right;
}

bool durationSeconds(const QVariant& value, double* seconds) {
    if (value.userType() != QMetaType::QString) {
        return false;
    }
    const QString& text = *static_cast<const QString*>(value.constData());
    const int size = text.size();
    int at = 0;
    const bool negative = size > 0 && text.at(0) == QLatin1Char('-');
    if (negative) {
        ++at;
    }
    // Up to three digit runs apart by ":", or one run and an "s".
    double total = 0;
    int runs = 0;
    bool secondsOnly = false;
    while (true) {
        const int start = at;
        double run = 0;
        while (at < size && text.at(at) >= QLatin1Char('0') && text.at(at) <= QLatin1Char('9')) {
            run = run * 10 + (text.at(at).unicode() - '0');
            ++at;
        }
        if (at == start || runs == 3) {
            return false;
        }
        total = total * 60 + run;
        ++runs;
        if (at == size) {
            break;
        }
        if (text.at(at) == QLatin1Char('s') && at + 1 == size && runs == 1) {
            secondsOnly = true;
            break;
        }
        if (text.at(at) != QLatin1Char(':')) {
            return false;
        }
        ++at;
    }
    // "45" alone is a number, not a length of time.
    if (runs == 1 && !secondsOnly) {
        return false;
    }
    *seconds = negative ? -total : total;
    return true;
}

void NumericSortRules::setDuration(int column) {
    VN_ASSERT(column >= 0, QStringLiteral("Negative column requested"));
    durations_.append(column);
}

void NumericSortRules::setNatural(int column) {
    VN_ASSERT(column >= 0, QStringLiteral("Negative column requested"));
    natural_.append(column);
}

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
    if (durations_.contains(column)) {
        double l = 0;
        double r = 0;
        const bool leftTime = durationSeconds(left, &l);
        const bool rightTime = durationSeconds(right, &r);
        if (leftTime && rightTime) {
            *less = l < r;
            return true;
        }
        if (leftTime != rightTime) {
            // Lengths of time are texts that come before every other text:
            // after the values the plain ordering puts before all texts.
            const bool timeFirst = orderedAsText(leftTime ? right : left);
            *less = leftTime ? timeFirst : !timeFirst;
            return true;
        }
        return false;
    }
    if (natural_.contains(column)) {
        *less = naturalLess(left.toString(), right.toString());
        return true;
    }
    return false;
}

}  // namespace model
