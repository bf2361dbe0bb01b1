#include "model/NumericSortRules.h"

#include <QRegularExpression>
#include <QStringList>
#include <limits>

#include "exception/Assert.h"
#include "model/ValueOrder.h"

namespace model {

namespace {

// The value of the text's run of digits (0-9) at `at`, counted from 0, as
// the text split at every other character would give it (a run too long
// for a number reads as 0). A sort asks this twice a comparison, a header
// click at 100,000 rows millions of times: splitting the texts into lists
// at each of them held the window for seconds.
bool digitGroup(const QString& text, int at, qlonglong* value) {
    const QChar* c = text.constData();
    const QChar* const end = c + text.size();
    auto digit = [](QChar ch) { return ch >= QLatin1Char('0') && ch <= QLatin1Char('9'); };
    for (int group = 0;; ++group) {
        while (c != end && !digit(*c)) {
            ++c;
        }
        if (c == end) {
            return false;
        }
        if (group < at) {
            while (c != end && digit(*c)) {
                ++c;
            }
            continue;
        }
        qlonglong number = 0;
        bool fits = true;
        for (; c != end && digit(*c); ++c) {
            const int d = c->unicode() - '0';
            if (number > (std::numeric_limits<qlonglong>::max() - d) / 10) {
                fits = false;
            }
            number = fits ? number * 10 + d : 0;
        }
        *value = number;
        return true;
    }
}

// A text value's own text, read in place: QVariant's conversion, and even
// a copy's count of references on 100,000 texts apart in memory, cost more
// than reading the number from it. Another value's text goes to `made`.
const QString& textOf(const QVariant& value, QString& made) {
    if (value.userType() == QMetaType::QString) {
        return *static_cast<const QString*>(value.constData());
    }
    made = value.toString();
    return made;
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

bool NumericSortRules::numberAtPosition(int column, const QVariant& value,
                                        qlonglong* number) const {
    const auto position = positional_.constFind(column);
    if (position == positional_.cend()) {
        return false;
    }
    QString made;
    return digitGroup(textOf(value, made), position.value() - 1, number);
}

bool NumericSortRules::decide(int column, const QVariant& left, const QVariant& right,
                              bool* less) const {
    const auto position = positional_.constFind(column);
    if (position != positional_.cend()) {
        const int at = position.value() - 1;
        qlonglong l = 0;
        qlonglong r = 0;
        // Both must have the group; otherwise the plain ordering decides.
        QString made;
        if (digitGroup(textOf(left, made), at, &l) && digitGroup(textOf(right, made), at, &r)) {
            *less = l < r;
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
