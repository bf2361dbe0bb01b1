/*
 * Reads a stored text into a tree of typed values and can turn that tree into QVariants. A single
 * cursor moves forward through the text: parseValue looks at the next character and picks the
 * reader for that kind of value, and the list and dictionary readers call it again for their
 * elements. On success a reader leaves the cursor just past what it read. A failure at any depth
 * returns nothing and is passed straight up, so the caller gets a whole tree or none.
 */
#include "util/pack/LiteralParser.h"

#include <QVariantList>
#include <QVariantMap>
#include <limits>

namespace util {
namespace pack {

// Recurses through the children, so the calls go as deep as the tree, which for parsed text is
// bounded by kMaxDepth.
QVariant Literal::toVariant() const {
    switch (kind) {
        case Kind::List: {
            QVariantList list;
            list.reserve(static_cast<int>(items.size()));
            for (const Literal& item : items) {
                list.append(item.toVariant());
            }
            return list;
        }
        case Kind::Dictionary: {
            QVariantMap map;
            for (int i = 0; i < keys.size(); ++i) {
                // keys and items run in parallel, so items needs an entry for each key. insert()
                // overwrites, so {"a":1, "a":2} ends with a as 2.
                map.insert(keys.at(i), items[static_cast<size_t>(i)].toVariant());
            }
            return map;
        }
        default:
            return scalar;
    }
}

namespace {

class Parser {
public:
    explicit Parser(const QString& text) : text_(text) {}

    // Requires the cursor at the very end after one value: "1 2" reads 1, then fails on the 2 that
    // is left.
    std::optional<Literal> parseAll() {
        std::optional<Literal> value = parseValue(0);
        skipSpace();
        if (!value || pos_ != text_.size()) {
            return std::nullopt;
        }
        return value;
    }

private:
    void skipSpace() {
        while (pos_ < text_.size() && text_.at(pos_).isSpace()) {
            ++pos_;
        }
    }

    static bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

    bool atChar(char c) const { return pos_ < text_.size() && text_.at(pos_) == QLatin1Char(c); }

    // Compares only the start of the rest, so "trueish" matches too; the leftover "ish" then fails
    // in whichever caller expects a comma, a closing bracket or the end.
    bool startsWithWord(const char* word) const {
        return text_.midRef(pos_).startsWith(QLatin1String(word));
    }

    std::optional<Literal> parseValue(int depth) {
        skipSpace();
        if (pos_ >= text_.size()) {
            return std::nullopt;
        }
        const QChar c = text_.at(pos_);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            std::optional<QString> text = parseText();
            if (!text) {
                return std::nullopt;
            }
            Literal literal;
            literal.kind = Literal::Kind::Text;
            literal.scalar = *text;
            return literal;
        }
        if (c == QLatin1Char('[') || c == QLatin1Char('{')) {
            // depth counts the containers already open, so 64 nested lists pass and a 65th fails,
            // while a plain value inside the 64th is still read.
            if (depth >= LiteralParser::kMaxDepth) {
                return std::nullopt;
            }
            return c == QLatin1Char('[') ? parseList(depth) : parseDictionary(depth);
        }
        // A leading "+" or "." starts no number, so "+1" and ".5" are refused.
        if (c == QLatin1Char('-') || isDigit(c)) {
            return parseNumber();
        }
        for (const char* word : {"true", "True", "false", "False"}) {
            if (startsWithWord(word)) {
                pos_ += static_cast<int>(qstrlen(word));
                Literal literal;
                literal.kind = Literal::Kind::Boolean;
                literal.scalar = (word[0] == 't' || word[0] == 'T');
                return literal;
            }
        }
        return std::nullopt;
    }

    // A run up to the next quote of the same kind; a doubled quote stands
    // for one quote character.
    std::optional<QString> parseText() {
        // The caller has checked that the cursor is on a quote. That character decides which quote
        // ends the text, so 'a"b' needs no doubling.
        const QChar quote = text_.at(pos_++);
        QString result;
        while (pos_ < text_.size()) {
            const QChar c = text_.at(pos_++);
            if (c == quote) {
                if (pos_ < text_.size() && text_.at(pos_) == quote) {
                    result += quote;
                    ++pos_;
                    continue;
                }
                return result;
            }
            result += c;
        }
        return std::nullopt;
    }

    // Finds the extent of the number first, then converts that slice. A fraction or exponent makes
    // it a double even when the value is whole, so 2.0 and 2e0 do not become int.
    std::optional<Literal> parseNumber() {
        const int start = pos_;
        if (atChar('-')) {
            ++pos_;
        }
        const int digitsStart = pos_;
        while (pos_ < text_.size() && isDigit(text_.at(pos_))) {
            ++pos_;
        }
        if (pos_ == digitsStart) {
            return std::nullopt;
        }
        bool integral = true;
        if (atChar('.')) {
            integral = false;
            ++pos_;
            while (pos_ < text_.size() && isDigit(text_.at(pos_))) {
                ++pos_;
            }
        }
        if (atChar('e') || atChar('E')) {
            integral = false;
            ++pos_;
            if (atChar('+') || atChar('-')) {
                ++pos_;
            }
            const int exponentStart = pos_;
            while (pos_ < text_.size() && isDigit(text_.at(pos_))) {
                ++pos_;
            }
            if (pos_ == exponentStart) {
                return std::nullopt;
            }
        }
        const QStringRef token = text_.midRef(start, pos_ - start);
        Literal literal;
        literal.kind = Literal::Kind::Number;
        bool ok = false;
        if (integral) {
            // Whole numbers beyond int stay exact as long long, then double.
            const qlonglong value = token.toLongLong(&ok);
            if (ok && value >= std::numeric_limits<int>::min() &&
                value <= std::numeric_limits<int>::max()) {
                literal.scalar = static_cast<int>(value);
                return literal;
            }
            if (ok) {
                literal.scalar = value;
                return literal;
            }
        }
        const double value = token.toDouble(&ok);
        if (!ok) {
            return std::nullopt;
        }
        literal.scalar = value;
        return literal;
    }

    // The closing bracket is tested at the head of each round, which covers both "[]" and the
    // trailing comma in "[1,]". A comma with no value before it, as in "[,]", fails in parseValue.
    std::optional<Literal> parseList(int depth) {
        ++pos_;  // '['
        Literal literal;
        literal.kind = Literal::Kind::List;
        while (true) {
            skipSpace();
            if (atChar(']')) {
                ++pos_;
                return literal;
            }
            std::optional<Literal> item = parseValue(depth + 1);
            if (!item) {
                return std::nullopt;
            }
            literal.items.push_back(std::move(*item));
            skipSpace();
            if (atChar(',')) {
                ++pos_;
            } else if (!atChar(']')) {
                return std::nullopt;
            }
        }
    }

    std::optional<Literal> parseDictionary(int depth) {
        ++pos_;  // '{'
        Literal literal;
        literal.kind = Literal::Kind::Dictionary;
        while (true) {
            skipSpace();
            if (atChar('}')) {
                ++pos_;
                return literal;
            }
            if (!atChar('"') && !atChar('\'')) {
                return std::nullopt;
            }
            std::optional<QString> key = parseText();
            if (!key) {
                return std::nullopt;
            }
            skipSpace();
            if (!atChar(':')) {
                return std::nullopt;
            }
            ++pos_;
            std::optional<Literal> item = parseValue(depth + 1);
            if (!item) {
                return std::nullopt;
            }
            // Key and value are appended together, once both have been read, so the two lists keep
            // the same length.
            literal.keys.append(*key);
            literal.items.push_back(std::move(*item));
            skipSpace();
            if (atChar(',')) {
                ++pos_;
            } else if (!atChar('}')) {
                return std::nullopt;
            }
        }
    }

    // Held by reference, so the text must outlive the parser; parse() meets this by using the
    // parser within one call.
    const QString& text_;
    int pos_ = 0;
};

}  // namespace

std::optional<Literal> LiteralParser::parse(const QString& text) {
    return Parser(text).parseAll();
}

}  // namespace pack
}  // namespace util
