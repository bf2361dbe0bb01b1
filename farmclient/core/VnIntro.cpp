#include "core/VnIntro.h"

VnIntro& VnIntro::operator=(const VnIntro& other) {
    if (this != &other) {
        VnPack::operator=(other);
        value_ = other.value_;
    }
    return *this;
}

VnIntro::~VnIntro() = default;

// The element is "values" (plural) on the wire of older peers as well.
const VnFieldTable& VnIntro::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnIntro, 1, value_, "values"),
                                 });
    return table;
}
