#pragma once

// The further information of the failed check that a call raises, for tests
// that assert on the texts of failed assertions.

#include <QString>
#include <functional>

#include "exception/AssertionFailureError.h"

namespace vntest {

inline QString failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const exception::AssertionFailureError& error) {
        return error.furtherInformation();
    }
    return QStringLiteral("(no failure)");
}

}  // namespace vntest
