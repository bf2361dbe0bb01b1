#pragma once

#include <QList>
#include <QMap>
#include <QVariant>

namespace model {

// The sorting rules that a plain value sort gets wrong, set per column: a
// number at a position among a text's digit groups ("3/16" by 16), two
// dotted numbers ("7.10" after "7.5"), or a number ("10" after "9").
// Only the first rule a column has is tried, in that order. A column may
// also sort its texts naturally ("render9" before "render10", digit runs by
// value, the rest by text without case), which decides every pair and is
// tried when the column has none of the other rules.
class NumericSortRules {
public:
    void setNumerical(int column);
    void setDotNumerical(int column);
    void setPositionalNumerical(int column, int position);
    void setNatural(int column);

    bool hasRuleFor(int column) const {
        return positional_.contains(column) || dotted_.contains(column) ||
               numerical_.contains(column) || natural_.contains(column);
    }
    // Whether the column's rules decide every pair of values, as the
    // natural order alone does (no other rule tried before it).
    bool decidesEveryPair(int column) const {
        return natural_.contains(column) && !positional_.contains(column) &&
               !dotted_.contains(column) && !numerical_.contains(column);
    }
    // Whether a rule of the column decides the pair; the answer goes to
    // `less`. Undecided pairs are left to the caller's plain ordering.
    bool decide(int column, const QVariant& left, const QVariant& right, bool* less) const;

private:
    QMap<int, int> positional_;
    QList<int> numerical_;
    QList<int> dotted_;
    QList<int> natural_;
};

// The natural order of two texts: digit runs compare by value, other runs
// by text without case, and texts equal so far by their plain text. A
// total order, so any list sorts by it.
bool naturalLess(const QString& left, const QString& right);

}  // namespace model
