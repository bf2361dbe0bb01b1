#pragma once

#include "model/Comparator.h"
#include "model/TextPattern.h"

namespace model {
namespace filter {

// The whole cell text matches the wildcard "*value*", ignoring case.
class ContainsComparator : public Comparator {
public:
    ContainsComparator();
    const TextPattern* patternFor(const QString& value) const override;
    QString valueError(const QString& value) const override;

protected:
    bool compare_(const QString& cellText, const QString& value) const override;

private:
    // The pattern of the value last asked for: a filter pass asks for one
    // value over and over.
    mutable TextPattern last_;
    // The value it was made of: the pattern is not put together again per cell.
    mutable QString lastValue_;
    mutable bool made_ = false;
};

}  // namespace filter
}  // namespace model
