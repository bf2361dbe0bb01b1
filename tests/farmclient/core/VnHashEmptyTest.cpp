// A table that nothing was stored in has no slot arrays yet: every reading
// operation, copies of it and a first insertion must behave as for a table
// with 17 empty slots.

#include <gtest/gtest.h>

#include "core/VnBaseList.h"
#include "core/VnStringHash.h"

TEST(VnHashEmptyTest, EmptyTableReadsCopiesAndFillsLikeSeventeenSlots) {
    VnStringHash empty;
    EXPECT_EQ(empty.slotCount(), 17);
    EXPECT_EQ(empty.length(), 0);
    EXPECT_EQ(empty.get(VnString("a")), nullptr);
    EXPECT_EQ(empty.keyAt(3), nullptr);
    EXPECT_EQ(empty.valueAt(3), nullptr);
    VnBaseList<VnString> keys;
    empty.keys(keys);
    EXPECT_EQ(keys.length(), 0);
    empty.clear();
    empty.forget();

    VnStringHash copy(empty);
    EXPECT_EQ(copy.slotCount(), 17);
    ASSERT_TRUE(copy.set(new VnString("one"), VnString("k1")));
    ASSERT_NE(copy.get(VnString("k1")), nullptr);
    EXPECT_EQ(copy.length(), 1);
    EXPECT_EQ(empty.length(), 0);

    VnStringHash assigned;
    assigned = copy;
    EXPECT_EQ(assigned.length(), 1);
    assigned = empty;
    EXPECT_EQ(assigned.length(), 0);
    EXPECT_EQ(assigned.slotCount(), 17);
    for (int i = 0; i < 200; ++i) {
        VnString key("key");
        key += i;
        ASSERT_TRUE(assigned.set(new VnString(key), key));
    }
    EXPECT_EQ(assigned.length(), 200);
    EXPECT_GT(assigned.slotCount(), 17);
}
