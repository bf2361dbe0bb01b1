#pragma once

#include "model/Comparator.h"
#include "model/TextPattern.h"

namespace model {
namespace filter {

// The whole cell text matches the regular expression "\\s*value\\s*",
// ignoring case: the value, with white space around it allowed.
class ExactMatchComparator : public Comparator {
public:
    ExactMatchComparator();

    QString valueError(const QString& value) const override;

protected:
    bool compare_(const QString& cellText, const QString& value) const override;

private:
    mutable TextPattern last_;
    // The value it was made of: the pattern is not put together again per cell.
    mutable QString lastValue_;
    mutable bool made_ = false;
};

}  // namespace filter
}  // namespace model
