#include "model/ContainsComparator.h"

#include "config/SettingsCatalogue.h"

namespace model {
namespace filter {

ContainsComparator::ContainsComparator()
    : Comparator(config::constants::configUIFilterColumnEqualTo.key) {}

const TextPattern* ContainsComparator::patternFor(const QString& value) const {
    // The value goes in unchanged: its own wildcards keep their meaning.
    if (!made_ || lastValue_ != value) {
        const QString pattern = QLatin1Char('*') + value + QLatin1Char('*');
        lastValue_ = value;
        last_ = TextPattern(pattern, TextPattern::Mode::WildcardWhole);
        made_ = true;
    }
    return &last_;
}

QString ContainsComparator::valueError(const QString& value) const {
    // Made afresh: the pattern kept for the cells is left to them.
    return TextPattern(QLatin1Char('*') + value + QLatin1Char('*'),
                       TextPattern::Mode::WildcardWhole)
        .error();
}

bool ContainsComparator::compare_(const QString& cellText, const QString& value) const {
    return patternFor(value)->matches(cellText);
}

}  // namespace filter
}  // namespace model
