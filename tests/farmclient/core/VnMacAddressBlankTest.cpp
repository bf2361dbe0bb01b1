/*
 * Checks that a default-built VnMacAddress and the blank object both read as six zero bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/VnMacAddress.h"
#include "core/VnMacAddressBlank.h"

namespace {

TEST(VnMacAddressBlank, EmptyAddressReadsAsSixZeroBytes) {
    EXPECT_EQ(vn_mac_address_blank.str(), "00:00:00:00:00:00");
    EXPECT_EQ(VnMacAddress().value().str(), vn_mac_address_blank.str());
}

}  // namespace
