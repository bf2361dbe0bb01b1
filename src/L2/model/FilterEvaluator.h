#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <cstdint>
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
    /// Whether the cell holds a whole number (of any width).
    static bool isInteger(const QVariant& value);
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

    // For a pass over a copy of the cells' texts (acceptsPreparedWith): the
    // last prepare() gave at most 64 free-text terms.
    bool termsFitMask() const { return freeTerms_ <= 64; }
    // Whether acceptsPreparedWith decides every row from its copy alone
    // (never asking `cell`) when every cell of the columns `kept` is in the
    // copy: then it changes nothing and threads may ask it at once.
    bool decidesFromTexts(const QList<int>& kept) const;
    // The free-text terms of the last prepare() that the text matches: bit
    // i for the i-th free-text term.
    std::uint64_t freeTermsMatchedBy(const QString& text) const;
    // As acceptsPrepared, reading a copy of the cells' texts first:
    // `fast(column, pattern, bool* decided)` answers whether the column's
    // text matches the pattern, or leaves `decided` false to have the cell
    // asked (`cell` as for accepts). `parentTerms`: the free-text terms the
    // parent row's first column matched (freeTermsMatchedBy), 0 without a
    // parent row. Needs termsFitMask().
    template <typename Cell, typename Fast>
    bool acceptsPreparedWith(const QList<int>& filterColumns, Cell&& cell, Fast&& fast,
                             std::uint64_t parentTerms);

    // The column names, as written, of the column terms of `pattern` that
    // name no column of `columnNames` (in the order written, each once).
    // Such a term tests the first column, which rarely holds what was asked
    // for: the list turns empty with nothing to say why.
    static QStringList unknownColumns(const QString& pattern,
                                      const QMap<QString, int>& columnNames);

    // A term whose wildcard pattern or regular expression cannot be read,
    // and why ("unexpected end").
    struct InvalidTerm {
        QString term;
        QString reason;
    };
    // `pattern` without its terms that cannot be read (such a term matches
    // nothing); the terms left out go to `invalid`, in the order written,
    // so that a list can tell why it shows no row. A text with none comes
    // back as it is.
    static QString withoutInvalidTerms(const QString& pattern, QVector<InvalidTerm>* invalid);

private:
    struct Term {
        // Null for a free-text term.
        std::shared_ptr<Comparator> comparator;
        TextPattern pattern;
        QString value;
        int column = 0;
        // A column term that did not cut into a name and a value.
        bool broken = false;
        // A column term whose operator matches by a text pattern: that
        // pattern (see Comparator::patternFor).
        TextPattern columnPattern;
        bool byPattern = false;
    };

    // The cell's text: a text cell's own string (no copy), otherwise the
    // text function's answer kept in `made`.
    const QString& textOf(const QVariant& value, QString* made) const;

    TextFunction textOf_;
    QString pattern_;
    QMap<QString, QString> terms_;
    QMap<QString, int> columnNames_;
    QVector<Term> compiled_;
    int freeTerms_ = 0;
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

template <typename Cell, typename Fast>
bool FilterEvaluator::acceptsPreparedWith(const QList<int>& filterColumns, Cell&& cell, Fast&& fast,
                                          std::uint64_t parentTerms) {
    QString made;
    int freeTerm = 0;
    for (const Term& term : compiled_) {
        if (term.comparator) {
            if (term.broken) {
                return false;
            }
            bool decided = false;
            bool passed = false;
            if (term.byPattern) {
                passed = fast(term.column, term.columnPattern, &decided);
            }
            if (!decided) {
                const auto& value = cell(term.column, true);
                passed = term.comparator->compare(textOf(value, &made), term.value);
            }
            if (!passed) {
                return false;
            }
            continue;
        }
        const std::uint64_t bit = std::uint64_t(1) << freeTerm;
        ++freeTerm;
        if (parentTerms & bit) {
            continue;
        }
        bool passed = false;
        for (int column : filterColumns) {
            bool decided = false;
            passed = fast(column, term.pattern, &decided);
            if (!decided) {
                const auto& value = cell(column, false);
                passed = (term.pattern.canMatchInteger() || !isInteger(value)) &&
                         term.pattern.matches(textOf(value, &made));
            }
            if (passed) {
                break;
            }
        }
        if (!passed) {
            return false;
        }
    }
    return true;
}

}  // namespace filter
}  // namespace model
