#pragma once

#include <QRegExp>
#include <QString>
#include <string>

namespace model {
namespace filter {

// A case-insensitive pattern made once and matched against many cell texts.
// A wildcard pattern without wildcard characters is matched as plain text,
// which gives the same answers much faster. A pattern that is not valid
// matches nothing.
class TextPattern {
public:
    enum class Mode {
        // The Unix wildcard pattern is found anywhere in the text.
        WildcardFound,
        // The whole text matches the Unix wildcard pattern.
        WildcardWhole,
        // The whole text matches the regular expression.
        RegExpWhole,
    };

    TextPattern() = default;
    TextPattern(const QString& pattern, Mode mode);

    const QString& pattern() const { return pattern_; }
    Mode mode() const { return mode_; }
    // Why the pattern is not valid (the expression's own words, "unexpected
    // end"); empty for a valid pattern.
    const QString& error() const { return error_; }
    bool matches(const QString& text) const;
    // The answer of matches() for a text of ASCII characters only, given in
    // ASCII lower case; `decided` false when this pattern needs the text
    // itself (an expression, or a pattern outside ASCII).
    bool matchesAsciiLower(const char* text, int size, bool* decided) const;
    // False when no text made of an integer's characters (digits and a
    // sign) can match, so integer cells need not be turned into text.
    bool canMatchInteger() const { return canMatchInteger_; }
    // Whether matchesAsciiLower decides every text it is given (touching
    // nothing of this pattern, so that threads may ask it at once).
    bool decidesAsciiLower() const {
        return kind_ == Kind::Nothing || kind_ == Kind::Everything ||
               ((kind_ == Kind::Contains || kind_ == Kind::Equals) && !asciiLower_.empty());
    }

private:
    enum class Kind { Nothing, Everything, Contains, Equals, Expression };

    // Found without regard to case in a text of ASCII characters only, by
    // ASCII case: the answer of Qt's case-blind search there.
    bool containsAscii(const QString& text, bool* decided) const;

    QString pattern_;
    QString plain_;
    QString error_;
    // The plain text in ASCII lower case, when it is all ASCII (else empty).
    std::string asciiLower_;
    mutable QRegExp expression_;
    Mode mode_ = Mode::WildcardFound;
    Kind kind_ = Kind::Everything;
    bool canMatchInteger_ = true;
};

}  // namespace filter
}  // namespace model
