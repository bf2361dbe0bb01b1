#pragma once

#include "exception/VornUIError.h"

namespace exception {

/// Thrown by failInvariant when a class finds itself inconsistent.
class InvariantFailureError : public VornUIError {
public:
    explicit InvariantFailureError(const QString& message) : VornUIError(message) {}
};

}  // namespace exception
