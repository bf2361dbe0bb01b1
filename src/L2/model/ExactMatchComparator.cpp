#include "model/ExactMatchComparator.h"

#include "config/SettingsCatalogue.h"

namespace model {
namespace filter {

ExactMatchComparator::ExactMatchComparator()
    : Comparator(config::constants::configUIFilterColumnExactEqualTo.key) {}

bool ExactMatchComparator::compare_(const QString& cellText, const QString& value) const {
    // The value goes in unchanged: its expression syntax keeps its meaning;
    // an expression that is not valid matches nothing.
    if (!made_ || lastValue_ != value) {
        const QString pattern = QStringLiteral("\\s*") + value + QStringLiteral("\\s*");
        lastValue_ = value;
        last_ = TextPattern(pattern, TextPattern::Mode::RegExpWhole);
        made_ = true;
    }
    return last_.matches(cellText);
}

}  // namespace filter
}  // namespace model
