#include <gtest/gtest.h>

#include <string>

#include "core/VnMacAddress.h"
#include "core/VnMacAddressBlank.h"

namespace {

std::string str(const VnString& s) {
    return std::string(s.value(), static_cast<size_t>(s.length()));
}

TEST(VnMacAddressBlank, EmptyAddressReadsAsSixZeroBytes) {
    EXPECT_EQ(str(vn_mac_address_blank), "00:00:00:00:00:00");
    EXPECT_EQ(str(VnMacAddress().value()), str(vn_mac_address_blank));
}

}  // namespace
