/*
 * Fills the map once, at construction; "blocked" holds the text "True", not a boolean.
 */
#include "plugin/SubmissionJob.h"

namespace plugin {

SubmissionJob::SubmissionJob() : QObject(nullptr) {
    job_.insert(QStringLiteral("name"), QStringLiteral("THIS IS THE JOB NAME2"));
    job_.insert(QStringLiteral("blocked"), QStringLiteral("True"));
}

}  // namespace plugin
