#pragma once

#include <QString>

namespace model {
namespace filter {

class TextPattern;

// One operator of the filter-text language: decides whether a cell's text
// passes the value written in a term. The code is the setting key of the
// operator ("UI_FILTER_COLUMN_EQUAL_TO" ...). One shared instance per
// operator serves every list; GUI thread only.
class Comparator {
public:
    explicit Comparator(const QString& code);
    virtual ~Comparator();
    Comparator(const Comparator&) = delete;
    Comparator& operator=(const Comparator&) = delete;

    const QString& code() const { return code_; }
    // The cell's text first, the term's value second.
    bool compare(const QString& cellText, const QString& value) const {
        return compare_(cellText, value);
    }
    // The pattern whose matches() gives compare()'s answer for the value,
    // null when there is none; valid until the next call with another value.
    virtual const TextPattern* patternFor(const QString& value) const;
    // Why the value makes no valid pattern of this operator (its wildcard
    // pattern or expression cannot be read); empty when it does, and for
    // the operators that read no pattern.
    virtual QString valueError(const QString& value) const;

protected:
    virtual bool compare_(const QString& cellText, const QString& value) const = 0;

private:
    QString code_;
};

}  // namespace filter
}  // namespace model
