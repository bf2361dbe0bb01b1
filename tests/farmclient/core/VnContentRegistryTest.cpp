#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "core/VnContentRegistry.h"
#include "core/VnPack.h"

namespace {

TEST(VnContentRegistry, TableHoldsTheProtocolCodesInOrder) {
    int count = 0;
    const VnContentRegistry::Entry* rows = VnContentRegistry::entries(count);
    // The protocol's 78 codes, and the job graph (113), which a supervisor
    // must be able to read when a client submits one.
    ASSERT_EQ(count, 79);
    std::set<std::string> classes;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            EXPECT_LT(rows[i - 1].code, rows[i].code) << rows[i].className;
        }
        EXPECT_TRUE(classes.insert(rows[i].className).second) << rows[i].className;
    }
}

TEST(VnContentRegistry, EveryBuiltClassAnswersItsOwnCodeAndName) {
    int count = 0;
    const VnContentRegistry::Entry* rows = VnContentRegistry::entries(count);
    int built = 0;
    for (int i = 0; i < count; ++i) {
        const auto& row = rows[i];
        std::unique_ptr<VnPack> object(VnContentRegistry::create(row.code));
        if (!row.create) {
            EXPECT_EQ(object, nullptr) << row.className;
            EXPECT_FALSE(VnContentRegistry::registered(row.code));
            continue;
        }
        ++built;
        ASSERT_NE(object, nullptr) << row.className;
        EXPECT_TRUE(VnContentRegistry::registered(row.code));
        EXPECT_EQ(object->type(), row.code) << row.className;
        EXPECT_STREQ(object->typeXML().value(), row.xmlName) << row.className;
    }
    EXPECT_GT(built, 0);
}

TEST(VnContentRegistry, CodesOutsideTheTableCreateNothing) {
    // Serialisable classes that are sent but never decoded as content, and
    // codes nothing uses.
    for (int code : {0, -1, 2, 7, 20, 53, 74, 76, 99, 177, 205, 200000}) {
        EXPECT_EQ(VnContentRegistry::create(code), nullptr) << code;
        EXPECT_FALSE(VnContentRegistry::registered(code)) << code;
    }
}

}  // namespace
