#pragma once

namespace type {

/// Base of the process-wide managers: they exist once and are handed around
/// by shared pointer, never copied.
class NonCopyable {
public:
    NonCopyable() = default;
    virtual ~NonCopyable() = default;

    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;

    virtual void null() {}
};

}  // namespace type
