#pragma once

#include "model/Comparator.h"

namespace model {
namespace filter {

// The cell orders before the value.
class LessThanComparator : public Comparator {
public:
    LessThanComparator();

protected:
    bool compare_(const QString& cellText, const QString& value) const override;
};

}  // namespace filter
}  // namespace model
