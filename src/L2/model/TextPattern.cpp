/*
 * Sorts a filter pattern once into one of five kinds, so that each later match costs as little as
 * its kind allows. The constructor picks the kind, drops stars that change nothing and keeps the
 * plain text as given and, if all of it is ASCII, in lower case too. matches() then answers for a
 * QString, trying a plain ASCII search before Qt's, while matchesAsciiLower() answers for bytes
 * already in lower case. An empty asciiLower_ is their shared sign that the pattern needs Qt.
 */
#include "model/TextPattern.h"

#include <cstring>
#include <string_view>

namespace model {
namespace filter {

namespace {

// The backslash counts too, since it escapes the next character in a Unix wildcard: "a\b" must not
// be taken as plain text.
bool hasWildcard(const QString& pattern) {
    for (const QChar c : pattern) {
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[') ||
            c == QLatin1Char('\\')) {
            return true;
        }
    }
    return false;
}

// An empty text passes. A plain pattern such as "12a" fails, and integer cells can then be
// skipped, as no integer's text holds an "a".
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
    // A pattern of stars alone ends with begin == end and gives an empty text, which the
    // constructor tests for first.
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

// Callers pass units below 0x80, so the cast to char loses nothing: 'Q' (0x51) becomes 'q' (0x71).
char asciiLower(ushort c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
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
                // Built from the whole pattern, not from core: trimming "a\*" leaves "a\", which
                // has lost its escaped star.
                expression_ = QRegExp(pattern, Qt::CaseInsensitive, QRegExp::WildcardUnix);
            }
            break;
        }
        case Mode::WildcardWhole: {
            const bool starFront = pattern.startsWith(QLatin1Char('*'));
            // The size check keeps a lone "*" from counting as front and back star at once.
            const bool starBack = pattern.endsWith(QLatin1Char('*')) && pattern.size() > 1;
            const QString core = trimStars(pattern);
            // An empty pattern is not Everything here: it falls through to Equals and matches the
            // empty text alone.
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
    if (kind_ == Kind::Contains || kind_ == Kind::Equals) {
        // One unit outside ASCII empties the whole lower-case text, so a pattern like "né" is left
        // to Qt entirely.
        for (const QChar c : plain_) {
            if (c.unicode() >= 0x80) {
                asciiLower_.clear();
                break;
            }
            asciiLower_.push_back(asciiLower(c.unicode()));
        }
    }
    // An expression that is not valid turns into Nothing with its message kept, so matches() needs
    // no validity check.
    if (kind_ == Kind::Expression && !expression_.isValid()) {
        error_ = expression_.errorString();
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
        case Kind::Contains: {
            bool decided = false;
            const bool found = containsAscii(text, &decided);
            return decided ? found : text.contains(plain_, Qt::CaseInsensitive);
        }
        case Kind::Equals:
            return text.compare(plain_, Qt::CaseInsensitive) == 0;
        case Kind::Expression:
            // indexIn answers -1 for no match, so a match at position 0 counts.
            if (mode_ == Mode::WildcardFound) {
                return expression_.indexIn(text) >= 0;
            }
            return expression_.exactMatch(text);
    }
    return false;
}

bool TextPattern::matchesAsciiLower(const char* text, int size, bool* decided) const {
    *decided = true;
    switch (kind_) {
        case Kind::Nothing:
            return false;
        case Kind::Everything:
            return true;
        case Kind::Contains:
        case Kind::Equals: {
            // Both ASCII: Qt's case-blind comparison is ASCII's.
            if (asciiLower_.empty()) {
                break;
            }
            const std::size_t length = asciiLower_.size();
            const std::size_t have = static_cast<std::size_t>(size);
            if (kind_ == Kind::Equals) {
                return have == length && std::memcmp(text, asciiLower_.data(), length) == 0;
            }
            // Cells are short: a search for the first byte and a compare
            // beats memmem's set-up.
            return have >= length &&
                   std::string_view(text, have).find(asciiLower_) != std::string_view::npos;
        }
        case Kind::Expression:
            break;
    }
    *decided = false;
    return false;
}

bool TextPattern::containsAscii(const QString& text, bool* decided) const {
    // Outside ASCII, case-blind equality is Unicode's (the Kelvin sign is a
    // "k"): left to Qt.
    *decided = false;
    if (asciiLower_.empty()) {
        return false;
    }
    const int size = text.size();
    const int length = static_cast<int>(asciiLower_.size());
    if (size < length) {
        // Qt's case-blind search compares character by character.
        *decided = true;
        return false;
    }
    const QChar* chars = text.constData();
    ushort all = 0;
    // One pass of ors tells whether a unit lies outside ASCII: 0x61 | 0xe9 gives 0xe9, which is
    // not below 0x80, and the text goes to Qt.
    for (int i = 0; i < size; ++i) {
        all |= chars[i].unicode();
    }
    if (all >= 0x80) {
        return false;
    }
    *decided = true;
    const char first = asciiLower_[0];
    for (int at = 0; at + length <= size; ++at) {
        if (asciiLower(chars[at].unicode()) != first) {
            continue;
        }
        int same = 1;
        while (same < length && asciiLower(chars[at + same].unicode()) == asciiLower_[same]) {
            ++same;
        }
        if (same == length) {
            return true;
        }
    }
    return false;
}

}  // namespace filter
}  // namespace model
