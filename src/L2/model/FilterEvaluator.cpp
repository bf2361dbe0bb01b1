#include "model/FilterEvaluator.h"

#include <algorithm>

#include "config/SettingsCatalogue.h"
#include "model/Comparators.h"

namespace model {
namespace filter {

namespace {

QStringList filterTermsOf(const QString& pattern, const QMap<QString, QString>& terms) {
    const QString separator = terms.value(config::constants::configUIFilterTermSeparator.key);
    // An empty separator cuts nothing (splitting at it would part every
    // character).
    return separator.isEmpty() ? QStringList{pattern}
                               : pattern.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

// A column term cut at its operator: the column name and the value, or
// nothing when the operator does not cut it into two.
bool cutColumnTerm(const QString& text, const QString& op, QStringList* pieces) {
    *pieces = text.split(op, Qt::KeepEmptyParts, Qt::CaseSensitive);
    return !op.isEmpty() && pieces->size() == 2;
}

}  // namespace

FilterEvaluator::FilterEvaluator(TextFunction textOf) : textOf_(textOf) {}

QStringList FilterEvaluator::unknownColumns(const QString& pattern,
                                            const QMap<QString, int>& columnNames) {
    const QMap<QString, QString> terms = getFilterTerms();
    QStringList unknown;
    for (const QString& text : filterTermsOf(pattern, terms)) {
        const std::shared_ptr<Comparator> comparator = getComparator(text);
        QStringList pieces;
        if (comparator && cutColumnTerm(text, terms.value(comparator->code()), &pieces) &&
            !columnNames.contains(pieces.at(0)) && !unknown.contains(pieces.at(0))) {
            unknown.append(pieces.at(0));
        }
    }
    return unknown;
}

QString FilterEvaluator::withoutInvalidTerms(const QString& pattern,
                                             QVector<InvalidTerm>* invalid) {
    invalid->clear();
    const QMap<QString, QString> terms = getFilterTerms();
    QStringList kept;
    for (const QString& text : filterTermsOf(pattern, terms)) {
        const std::shared_ptr<Comparator> comparator = getComparator(text);
        QString reason;
        QStringList pieces;
        if (!comparator) {
            reason = TextPattern(text, TextPattern::Mode::WildcardFound).error();
        } else if (cutColumnTerm(text, terms.value(comparator->code()), &pieces)) {
            reason = comparator->valueError(pieces.at(1));
        }
        if (reason.isEmpty()) {
            kept.append(text);
        } else {
            invalid->append({text, reason});
        }
    }
    if (invalid->isEmpty()) {
        return pattern;
    }
    return kept.join(terms.value(config::constants::configUIFilterTermSeparator.key));
}

bool FilterEvaluator::isInteger(const QVariant& value) {
    switch (value.userType()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return true;
        default:
            return false;
    }
}

const QString& FilterEvaluator::textOf(const QVariant& value, QString* made) const {
    if (value.userType() == QMetaType::QString) {
        // Both text functions give a text cell's string as it is.
        return *static_cast<const QString*>(value.constData());
    }
    *made = textOf_(value);
    return *made;
}

void FilterEvaluator::prepare(const QString& pattern, const QMap<QString, int>& columnNames) {
    // The term map is cached for 10 s: a changed setting recompiles the text
    // at the first row after the cache has expired.
    const QMap<QString, QString> terms = getFilterTerms();
    if (prepared_ && pattern == pattern_ && terms == terms_ && columnNames == columnNames_) {
        return;
    }
    pattern_ = pattern;
    terms_ = terms;
    columnNames_ = columnNames;
    prepared_ = true;
    compiled_.clear();

    for (const QString& text : filterTermsOf(pattern, terms)) {
        Term term;
        term.comparator = getComparator(text);
        if (!term.comparator) {
            term.pattern = TextPattern(text, TextPattern::Mode::WildcardFound);
        } else {
            QStringList pieces;
            if (!cutColumnTerm(text, terms.value(term.comparator->code()), &pieces)) {
                term.broken = true;
            } else {
                term.column = columnNames.value(pieces.at(0), 0);
                term.value = pieces.at(1);
                if (const TextPattern* pattern = term.comparator->patternFor(term.value)) {
                    term.columnPattern = *pattern;
                    term.byPattern = true;
                }
            }
        }
        compiled_.append(term);
    }
    // Every term must pass, so their order changes no answer: the column
    // terms, which read one cell, go before the free-text terms, which may
    // read every filter column and the parent row, and turn most rows down
    // first.
    std::stable_partition(compiled_.begin(), compiled_.end(),
                          [](const Term& term) { return term.comparator != nullptr; });
    freeTerms_ = static_cast<int>(std::count_if(compiled_.begin(), compiled_.end(),
                                                [](const Term& term) { return !term.comparator; }));
}

bool FilterEvaluator::decidesFromTexts(const QList<int>& kept) const {
    for (const Term& term : compiled_) {
        if (term.comparator) {
            if (term.broken) {
                // Turns every row down before any cell is read.
                return true;
            }
            if (!term.byPattern || !term.columnPattern.decidesAsciiLower() ||
                !kept.contains(term.column)) {
                return false;
            }
        } else if (!term.pattern.decidesAsciiLower()) {
            return false;
        }
    }
    return true;
}

std::uint64_t FilterEvaluator::freeTermsMatchedBy(const QString& text) const {
    std::uint64_t matched = 0;
    int freeTerm = 0;
    for (const Term& term : compiled_) {
        if (term.comparator) {
            continue;
        }
        if (freeTerm < 64 && term.pattern.matches(text)) {
            matched |= std::uint64_t(1) << freeTerm;
        }
        ++freeTerm;
    }
    return matched;
}

}  // namespace filter
}  // namespace model
