#include "model/ExactMatchComparator.h"

#include "config/SettingsCatalogue.h"

namespace model {
namespace filter {

ExactMatchComparator::ExactMatchComparator()
    : Comparator(config::constants::configUIFilterColumnExactEqualTo.key) {}

namespace {

// The value goes in unchanged: its expression syntax keeps its meaning; an
// expression that is not valid matches nothing.
TextPattern exactPattern(const QString& value) {
    return TextPattern(QStringLiteral("\\s*") + value + QStringLiteral("\\s*"),
                       TextPattern::Mode::RegExpWhole);
}

}  // namespace

QString ExactMatchComparator::valueError(const QString& value) const {
    // Made afresh: the pattern kept for the cells is left to them.
    return exactPattern(value).error();
}

bool ExactMatchComparator::compare_(const QString& cellText, const QString& value) const {
    if (!made_ || lastValue_ != value) {
        lastValue_ = value;
        last_ = exactPattern(value);
        made_ = true;
    }
    return last_.matches(cellText);
}

}  // namespace filter
}  // namespace model
