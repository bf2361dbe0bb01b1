#pragma once

#include <QList>
#include <QMap>
#include <QVariant>

namespace model {

// The sorting rules that a plain value sort gets wrong, set per column: a
// number at a position among a text's digit groups ("3/16" by 16), two
// dotted numbers ("7.10" after "7.5"), a number ("10" after "9"), or a
// length of time as the lists write one ("45s" before "01:30" before
// "01:02:03", by the seconds they stand for; other values keep their plain
// order, with the times first among the texts, so "--" follows them).
// Only the first rule a column has is tried, in that order. A column may
// also sort its texts naturally ("render9" before "render10", digit runs by
// value, the rest by text without case), which decides every pair and is
// tried when the column has none of the other rules.
class NumericSortRules {
public:
    void setNumerical(int column);
    void setDotNumerical(int column);
    void setPositionalNumerical(int column, int position);
    void setDuration(int column);
    void setNatural(int column);

    bool hasRuleFor(int column) const {
        return positional_.contains(column) || dotted_.contains(column) ||
               numerical_.contains(column) || durations_.contains(column) ||
               natural_.contains(column);
    }
    // Whether the column's rules decide every pair of values, as the
    // natural order alone does (no other rule tried before it).
    bool decidesEveryPair(int column) const {
        return natural_.contains(column) && !positional_.contains(column) &&
               !dotted_.contains(column) && !numerical_.contains(column) &&
               !durations_.contains(column);
    }
    // Whether the column's rules, with the plain ordering for the pairs
    // they leave, order any values as one strict weak ordering (so that
    // distinct values can be placed once and rows compared by place): the
    // natural order alone, or the order of lengths of time alone.
    bool ordersEveryPair(int column) const {
        return decidesEveryPair(column) ||
               (durations_.contains(column) && !positional_.contains(column) &&
                !dotted_.contains(column) && !numerical_.contains(column));
    }
    // Whether the column sorts by the number at a position among its
    // texts' digit groups (and by that rule alone).
    bool readsNumberAtPosition(int column) const { return positional_.contains(column); }
    // That number of the value, as decide() reads it for the column; false
    // for a value without the group (or a column without the rule).
    bool numberAtPosition(int column, const QVariant& value, qlonglong* number) const;
    // Whether a rule of the column decides the pair; the answer goes to
    // `less`. Undecided pairs are left to the caller's plain ordering.
    bool decide(int column, const QVariant& left, const QVariant& right, bool* less) const;

private:
    QMap<int, int> positional_;
    QList<int> numerical_;
    QList<int> dotted_;
    QList<int> durations_;
    QList<int> natural_;
};

// The natural order of two texts: digit runs compare by value, other runs
// by text without case, and texts equal so far by their plain text. A
// total order, so any list sorts by it.
bool naturalLess(const QString& left, const QString& right);

// The seconds a length of time as the lists write one stands for ("45s",
// "01:30", "01:02:03", any of them after a "-"); false for any other value.
bool durationSeconds(const QVariant& value, double* seconds);

}  // namespace model
