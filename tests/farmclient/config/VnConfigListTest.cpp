/*
 * Checks that a VnConfigList can be filled from either packed form of content code 51, the hash of
 * sections or the list itself, without losing a section.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/VnConfig.h"
#include "core/VnMessage.h"

namespace {

// The tests hand the new section to a hash or list and never delete it themselves.
VnConfig* section(const char* name, const char* key, const char* value) {
    VnConfig* c = new VnConfig();
    c->name(name);
    c->option(key, value);
    return c;
}

}  // namespace

// Code 51 is both the list and the hash of sections; a received content of
// that code is a list, which must keep what a hash carried.
TEST(VnConfigList, ReadsTheHashFormAsItsSections) {
    VnConfigHash hash;
    hash.set(section("render01", "worker_cpus", "8"), VnString("render01"));
    hash.set(section("render02", "worker_cpus", "16"), VnString("render02"));
    hash.pack();
    // The object is created from the code alone, as for a received message. The cast below fails
    // if the code yields anything but a list.
    std::unique_ptr<VnPack> received(VnMessage::mapobj(VnConfigHash::kType));
    VnConfigList* list = dynamic_cast<VnConfigList*>(received.get());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->unpack(hash.packContents(), hash.packSize()), 0);
    ASSERT_EQ(list->length(), 2);
    int cpus = 0;
    for (int i = 0; i < 2; ++i) {
        const VnConfig* c = list->get(i);
        ASSERT_NE(c, nullptr);
        // The order of sections from a hash is not relied on, so the test checks a common name
        // prefix and the sum 8 + 16 = 24.
        EXPECT_EQ(c->name().str().rfind("render0", 0), 0u);
        cpus += c->option("worker_cpus").integervalue();
    }
    EXPECT_EQ(cpus, 24);
}

TEST(VnConfigList, StillReadsItsOwnForm) {
    VnConfigList sent;
    sent.push(section("a", "k", "1"));
    // An empty section in the middle must keep its place, or the third would move to index 1.
    sent.push(new VnConfig());
    sent.push(section("c", "k", "3"));
    sent.pack();
    VnConfigList got;
    ASSERT_EQ(got.unpack(sent.packContents(), sent.packSize()), 0);
    ASSERT_EQ(got.length(), 3);
    EXPECT_EQ(got.get(0)->name().str(), "a");
    EXPECT_EQ(got.get(1)->count(), 0);
    EXPECT_EQ(got.get(2)->option("k").str(), "3");
}
