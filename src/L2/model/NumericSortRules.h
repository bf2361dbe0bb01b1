#pragma once

#include <QList>
#include <QMap>
#include <QVariant>

namespace model {

// The sorting rules that a plain value sort gets wrong, set per column: a
// number at a position among a text's digit groups ("3/16" by 16), two
// dotted numbers ("7.10" after "7.5"), or a number ("10" after "9").
// Only the first rule a column has is tried, in that order.
class NumericSortRules {
public:
    void setNumerical(int column);
    void setDotNumerical(int column);
    void setPositionalNumerical(int column, int position);

    bool hasRuleFor(int column) const {
        return positional_.contains(column) || dotted_.contains(column) ||
               numerical_.contains(column);
    }
    // Whether a rule of the column decides the pair; the answer goes to
    // `less`. Undecided pairs are left to the caller's plain ordering.
    bool decide(int column, const QVariant& left, const QVariant& right, bool* less) const;

private:
    QMap<int, int> positional_;
    QList<int> numerical_;
    QList<int> dotted_;
};

}  // namespace model
