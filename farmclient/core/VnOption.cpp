#include "core/VnOption.h"

#include <cstring>

VnOption::VnOption() = default;

VnOption::VnOption(int tag, const VnString& name) : tag_(tag), name_(name) {}

// Copies carry the value too: list copies are built by assignment, and an
// option that lost its value on the way would be a silent data loss.
VnOption::VnOption(const VnOption& other)
    : VnPack(other),
      tag_(other.tag_),
      name_(other.name_),
      value_(other.value_),
      exists_(other.exists_) {}

VnOption& VnOption::operator=(const VnOption& other) {
    if (this != &other) {
        VnPack::operator=(other);
        tag_ = other.tag_;
        name_ = other.name_;
        value_ = other.value_;
        exists_ = other.exists_;
    }
    return *this;
}

VnOption::~VnOption() = default;

int VnOption::match(const VnString& text) const {
    const int n = text.length();
    if (n == 0 || n > name_.length())
        return 0;
    return std::memcmp(text.value(), name_.value(), static_cast<size_t>(n)) == 0 ? n : 0;
}
