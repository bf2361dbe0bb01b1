#pragma once

#include "model/Comparator.h"

namespace model {
namespace filter {

// The cell does not order after the value (a date alone stands for its
// whole day).
class LessOrEqualToComparator : public Comparator {
public:
    LessOrEqualToComparator();

protected:
    bool compare_(const QString& cellText, const QString& value) const override;
};

}  // namespace filter
}  // namespace model
