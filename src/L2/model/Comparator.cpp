/*
 * Supplies the defaults for operators that read no pattern: no pattern to share, no error to
 * report.
 */
#include "model/Comparator.h"

namespace model {
namespace filter {

Comparator::Comparator(const QString& code) : code_(code) {}

Comparator::~Comparator() = default;

const TextPattern* Comparator::patternFor(const QString&) const {
    return nullptr;
}

QString Comparator::valueError(const QString&) const {
    return QString();
}

}  // namespace filter
}  // namespace model
