#pragma once

#include <QString>
#include <memory>
#include <new>
#include <utility>

#include "exception/VornUIError.h"

namespace util {

/// Makes a shared object; an allocation failure becomes the program's own
/// error so that it reaches the fatal-error dialog like every other failure.
template <typename T, typename... Args>
std::shared_ptr<T> newPtr(Args&&... args) {
    try {
        return std::make_shared<T>(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        throw exception::VornUIError(QStringLiteral("Could not allocate memory."));
    }
}

}  // namespace util
