#include "model/TextPattern.h"

namespace model {
namespace filter {

namespace {

bool hasWildcard(const QString& pattern) {
    for (const QChar c : pattern) {
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[') ||
            c == QLatin1Char('\\')) {
            return true;
        }
    }
    return false;
}

bool onlyIntegerCharacters(const QString& text) {
    for (const QChar c : text) {
        if (!c.isDigit() && c != QLatin1Char('-') && c != QLatin1Char('+')) {
            return false;
        }
    }
    return true;
}

// "*a*b" with only stars besides plain text: the star runs can be dropped
// where they sit at either end of a found-anywhere pattern.
QString trimStars(const QString& pattern) {
    int begin = 0;
    int end = pattern.size();
    while (begin < end && pattern.at(begin) == QLatin1Char('*')) {
        ++begin;
    }
    while (end > begin && pattern.at(end - 1) == QLatin1Char('*')) {
        --end;
    }
    return pattern.mid(begin, end - begin);
}

}  // namespace

TextPattern::TextPattern(const QString& pattern, Mode mode) : pattern_(pattern), mode_(mode) {
    switch (mode) {
        case Mode::WildcardFound: {
            // Stars at either end change nothing when found anywhere.
            const QString core = trimStars(pattern);
            if (core.isEmpty()) {
                kind_ = Kind::Everything;
            } else if (!hasWildcard(core)) {
                kind_ = Kind::Contains;
                plain_ = core;
                canMatchInteger_ = onlyIntegerCharacters(core);
            } else {
                kind_ = Kind::Expression;
                expression_ = QRegExp(pattern, Qt::CaseInsensitive, QRegExp::WildcardUnix);
            }
            break;
        }
        case Mode::WildcardWhole: {
            const bool starFront = pattern.startsWith(QLatin1Char('*'));
            const bool starBack = pattern.endsWith(QLatin1Char('*')) && pattern.size() > 1;
            const QString core = trimStars(pattern);
            if (core.isEmpty() && !pattern.isEmpty()) {
                kind_ = Kind::Everything;
            } else if (!hasWildcard(core) && starFront && starBack) {
                kind_ = Kind::Contains;
                plain_ = core;
                canMatchInteger_ = onlyIntegerCharacters(core);
            } else if (!hasWildcard(pattern)) {
                kind_ = Kind::Equals;
                plain_ = pattern;
                canMatchInteger_ = onlyIntegerCharacters(pattern);
            } else {
                kind_ = Kind::Expression;
                expression_ = QRegExp(pattern, Qt::CaseInsensitive, QRegExp::WildcardUnix);
            }
            break;
        }
        case Mode::RegExpWhole:
            kind_ = Kind::Expression;
            expression_ = QRegExp(pattern, Qt::CaseInsensitive, QRegExp::RegExp);
            break;
    }
    if (kind_ == Kind::Expression && !expression_.isValid()) {
        kind_ = Kind::Nothing;
        canMatchInteger_ = false;
    }
}

bool TextPattern::matches(const QString& text) const {
    switch (kind_) {
        case Kind::Nothing:
            return false;
        case Kind::Everything:
            return true;
        case Kind::Contains:
            return text.contains(plain_, Qt::CaseInsensitive);
        case Kind::Equals:
            return text.compare(plain_, Qt::CaseInsensitive) == 0;
        case Kind::Expression:
            if (mode_ == Mode::WildcardFound) {
                return expression_.indexIn(text) >= 0;
            }
            return expression_.exactMatch(text);
    }
    return false;
}

}  // namespace filter
}  // namespace model
