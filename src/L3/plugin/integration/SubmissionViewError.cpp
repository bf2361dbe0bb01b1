/*
 * Keeps one message at a time; a newer error replaces it.
 */
#include "plugin/integration/SubmissionViewError.h"

namespace plugin {
namespace integration {

QString SubmissionViewError::lastError_;

SubmissionViewError::SubmissionViewError(const QString& message)
    : ::exception::VornUIError(message) {
    lastError_ = message;
}

SubmissionViewError::~SubmissionViewError() = default;

void SubmissionViewError::rethrowLastError() {
    if (lastError_.isEmpty()) {
        return;
    }
    SubmissionViewError error(lastError_);
    // Constructing the error stored the message again, so clearing must come after it.
    lastError_.clear();
    throw error;
}

}  // namespace integration
}  // namespace plugin
