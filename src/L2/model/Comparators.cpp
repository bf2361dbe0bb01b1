#include "model/Comparators.h"

#include <QRegExp>
#include <algorithm>

#include "cache/LoneCache.h"
#include "config/ConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "model/CachedComparatorPOD.h"
#include "model/ContainsComparator.h"
#include "model/ExactMatchComparator.h"
#include "model/GreaterOrEqualToComparator.h"
#include "model/GreaterThanComparator.h"
#include "model/LessOrEqualToComparator.h"
#include "model/LessThanComparator.h"

namespace model {
namespace filter {

namespace {

constexpr int kCacheMs = 10000;

QMap<QString, QString> computeFilterTerms() {
    namespace c = config::constants;
    QMap<QString, QString> terms;
    for (const type::ConfigDetail* detail :
         {&c::configUIFilterTermSeparator, &c::configUIFilterColumnEqualTo,
          &c::configUIFilterColumnExactEqualTo, &c::configUIFilterColumnGreaterThan,
          &c::configUIFilterColumnGreaterOrEqualTo, &c::configUIFilterColumnLessThan,
          &c::configUIFilterColumnLessOrEqualTo}) {
        terms.insert(detail->key, config::ConfigManager::config(*detail)->value().toString());
    }
    return terms;
}

type::CachedComparatorPOD computeComparators() {
    type::CachedComparatorPOD table;
    table.keyToText = getFilterTerms();
    // Ascending keys: of two settings with one text, the later key owns it.
    for (auto it = table.keyToText.cbegin(); it != table.keyToText.cend(); ++it) {
        table.textToKey.insert(it.value(), it.key());
    }
    table.sortedTexts = table.textToKey.keys();
    std::stable_sort(table.sortedTexts.begin(), table.sortedTexts.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return table;
}

// Made on first use and kept until the program ends.
const QMap<QString, std::shared_ptr<Comparator>>& registry() {
    static const QMap<QString, std::shared_ptr<Comparator>> comparators = [] {
        QMap<QString, std::shared_ptr<Comparator>> made;
        const std::shared_ptr<Comparator> all[] = {std::make_shared<ContainsComparator>(),
                                                   std::make_shared<ExactMatchComparator>(),
                                                   std::make_shared<GreaterThanComparator>(),
                                                   std::make_shared<GreaterOrEqualToComparator>(),
                                                   std::make_shared<LessThanComparator>(),
                                                   std::make_shared<LessOrEqualToComparator>()};
        for (const auto& comparator : all) {
            made.insert(comparator->code(), comparator);
        }
        return made;
    }();
    return comparators;
}

const type::CachedComparatorPOD& cachedCurrentComparators() {
    // Never destroyed: its timer must not outlive the application object.
    static auto* table = new cache::LoneCache<type::CachedComparatorPOD>(
        computeComparators, QStringLiteral("Comparator"), kCacheMs, true);
    // Also when the event loop is kept busy past the time-out.
    table->freeIfTimedOut();
    return table->value();
}

}  // namespace

QMap<QString, QString> getFilterTerms() {
    static auto* terms = new cache::LoneCache<QMap<QString, QString>>(
        computeFilterTerms, QStringLiteral("ConfigMap"), kCacheMs, true);
    terms->freeIfTimedOut();
    return terms->value();
}

std::shared_ptr<Comparator> getComparator(const QString& term) {
    const type::CachedComparatorPOD& table = cachedCurrentComparators();
    for (const QString& text : table.sortedTexts) {
        if (text.isEmpty() || !term.contains(text, Qt::CaseSensitive)) {
            continue;
        }
        // The separator owns no comparator: such a term is free text.
        return registry().value(table.textToKey.value(text));
    }
    return nullptr;
}

QString wholeValueTerm(const QString& column, const QString& value) {
    const QMap<QString, QString> terms = getFilterTerms();
    QString taken;
    for (const QString& text : terms) {
        taken += text;
    }
    QString pattern;
    for (const QChar c : value) {
        // A character of the separator or an operator, even escaped, would
        // cut the term or be read as its operator: it goes by its code.
        if (taken.contains(c)) {
            pattern += QStringLiteral("\\x%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            pattern += QRegExp::escape(QString(c));
        }
    }
    return column + terms.value(config::constants::configUIFilterColumnExactEqualTo.key) + pattern;
}

}  // namespace filter
}  // namespace model
