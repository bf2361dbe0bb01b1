#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>
#include <utility>

#include "model/Comparator.h"
#include "model/TextPattern.h"

namespace model {
namespace filter {

// Evaluates one filter text against rows, by the rules of the filter-text
// language (see Comparators.h). The text is cut into terms and each term's
// operator, column and pattern are found once, when the text, the term
// settings or the column names change, not for every row. GUI thread only.
class FilterEvaluator {
public:
    using TextFunction = QString (*)(const QVariant&);

    // `textOf` gives a cell's text; a text cell is matched as its string
    // without asking it, so the function must give a text's own string.
    explicit FilterEvaluator(TextFunction textOf);

    // True when the row passes every term. `cell(column, forColumnTerm)`
    // gives a cell value of the row (free-text terms ask with false, column
    // terms with true), by value or by reference; `parentText(QString*)`
    // gives the text of the first column of the row's parent row and answers
    // whether there is one.
    template <typename Cell, typename ParentText>
    bool accepts(const QString& pattern, const QList<int>& filterColumns,
                 const QMap<QString, int>& columnNames, Cell&& cell, ParentText&& parentText);

    // Cuts the text into terms unless it is the one cut last time with the
    // same term settings and column names.
    void prepare(const QString& pattern, const QMap<QString, int>& columnNames);
    // As accepts, with the terms of the last prepare(): for a pass over
    // many rows that prepares once.
    template <typename Cell, typename ParentText>
    bool acceptsPrepared(const QList<int>& filterColumns, Cell&& cell, ParentText&& parentText);

private:
    struct Term {
        // Null for a free-text term.
        std::shared_ptr<Comparator> comparator;
        TextPattern pattern;
        QString value;
        int column = 0;
        // A column term that did not cut into a name and a value.
        bool broken = false;
    };

    static bool isInteger(const QVariant& value);
    // The cell's text: a text cell's own string (no copy), otherwise the
    // text function's answer kept in `made`.
    const QString& textOf(const QVariant& value, QString* made) const;

    TextFunction textOf_;
    QString pattern_;
    QMap<QString, QString> terms_;
    QMap<QString, int> columnNames_;
    QVector<Term> compiled_;
    bool prepared_ = false;
};

template <typename Cell, typename ParentText>
bool FilterEvaluator::accepts(const QString& pattern, const QList<int>& filterColumns,
                              const QMap<QString, int>& columnNames, Cell&& cell,
                              ParentText&& parentText) {
    prepare(pattern, columnNames);
    return acceptsPrepared(filterColumns, std::forward<Cell>(cell),
                           std::forward<ParentText>(parentText));
}

template <typename Cell, typename ParentText>
bool FilterEvaluator::acceptsPrepared(const QList<int>& filterColumns, Cell&& cell,
                                      ParentText&& parentText) {
    QString made;
    for (const Term& term : compiled_) {
        if (term.comparator) {
            if (term.broken) {
                return false;
            }
            const auto& value = cell(term.column, true);
            if (!term.comparator->compare(textOf(value, &made), term.value)) {
                return false;
            }
            continue;
        }
        bool passed = false;
        for (int column : filterColumns) {
            const auto& value = cell(column, false);
            // Digits alone cannot hold a letter: numbers need no text form.
            if (!term.pattern.canMatchInteger() && isInteger(value)) {
                continue;
            }
            if (term.pattern.matches(textOf(value, &made))) {
                passed = true;
                break;
            }
        }
        if (!passed) {
            QString text;
            passed = parentText(&text) && term.pattern.matches(text);
        }
        if (!passed) {
            return false;
        }
    }
    return true;
}

}  // namespace filter
}  // namespace model
