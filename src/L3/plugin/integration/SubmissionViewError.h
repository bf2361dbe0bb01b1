#pragma once
// The error of a submission form's Python side. Every error made from a
// message also records it in one process-wide store, so that the form can
// raise it again once the Python call that caused it has returned.
// GUI thread only (the store has no lock).
#include <QString>

#include "exception/VornUIError.h"

namespace plugin {
namespace integration {

class SubmissionViewError : public ::exception::VornUIError {
public:
    explicit SubmissionViewError(const QString& message);
    SubmissionViewError(const SubmissionViewError& other) = default;
    ~SubmissionViewError() override;

    static QString& lastError() { return lastError_; }
    static void clearError() { lastError_.clear(); }
    /// Throws the stored error (emptying the store); nothing when empty.
    static void rethrowLastError();

private:
    static QString lastError_;
};

}  // namespace integration
}  // namespace plugin
