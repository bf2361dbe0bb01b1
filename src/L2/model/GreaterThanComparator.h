#pragma once

#include "model/Comparator.h"

namespace model {
namespace filter {

// The cell orders after the value (a date alone stands for its whole day).
class GreaterThanComparator : public Comparator {
public:
    GreaterThanComparator();

protected:
    bool compare_(const QString& cellText, const QString& value) const override;
};

}  // namespace filter
}  // namespace model
