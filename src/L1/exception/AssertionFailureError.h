#pragma once

#include "exception/VornUIError.h"

namespace exception {

/// Thrown by zavAssert when a checked condition does not hold.
class AssertionFailureError : public VornUIError {
public:
    explicit AssertionFailureError(const QString& message) : VornUIError(message) {}
};

}  // namespace exception
