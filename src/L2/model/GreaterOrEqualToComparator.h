#pragma once

#include "model/Comparator.h"

namespace model {
namespace filter {

// The cell does not order before the value.
class GreaterOrEqualToComparator : public Comparator {
public:
    GreaterOrEqualToComparator();

protected:
    bool compare_(const QString& cellText, const QString& value) const override;
};

}  // namespace filter
}  // namespace model
