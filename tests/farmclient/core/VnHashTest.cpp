/*
 * Pins the hash tables down to slot numbers and bytes: the key hash and probe steps, storing,
 * replacing and growing, and the packed form of string, record and int tables. Expected slots in
 * the storage tests follow from the hash values fixed in the first test, so a change of the hash
 * function shows in both. A table owns the values given to set() until forget() lets go of them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "TestRecords.h"
#include "core/VnHash.h"
#include "core/VnHashKey.h"
#include "core/VnIntHash.h"
#include "core/VnStringHash.h"

namespace {

VN_NAMED_HASH(TestInnerHash, TestInner, 920, "test_inner_hash");
VN_NAMED_HASH(LabelHash, TestInner, 116, "116");

// Scans the slots in order instead of hashing, so the answer does not depend on the lookup under
// test; -1 means the key is absent.
int slotOf(const VnBaseHash<VnString>& h, const char* key) {
    for (int s = 0; s < h.slotCount(); ++s) {
        if (h.keyAt(s) != nullptr && *h.keyAt(s) == VnString(key))
            return s;
    }
    return -1;
}

TEST(VnHashKey, ValuesAndProbeSequence) {
    EXPECT_EQ(vn_hash_key(VnString("ab")), 783u);
    EXPECT_EQ(vn_hash_key(VnString()), 0u);
    // Bytes count as signed. The values fit the first byte plus seven times the second: 97 + 7 *
    // 98 = 783 for "ab", and -61 + 7 * -87 = -670 here, which wraps to 4294966626.
    EXPECT_EQ(vn_hash_key(VnString("\xC3\xA9")), 4294966626u);
    EXPECT_EQ(vn_hash_key(VnString("\xC3\xA9")) % 17u, 11u);
    std::vector<int> probes;
    for (int i = 0; i < 17 / 2; ++i)
        probes.push_back(vn_hash_slot(783u, i, 17));
    // Step 0 is 783 % 17 = 1; step i then adds 2 to the power i + 1, so step 1 looks at 787 % 17 =
    // 5 and step 7 at 1039 % 17 = 2.
    EXPECT_EQ(probes, (std::vector<int>{1, 5, 9, 0, 16, 14, 10, 2}));
    // Shift counts wrap: step 31 adds 0, step 32 adds 2.
    EXPECT_EQ(vn_hash_slot(0u, 31, 1000), 0);
    EXPECT_EQ(vn_hash_slot(0u, 32, 1000), 2);
    // The sum is 2 to the power 31, which fits unsigned but not int; the remainder is 1.
    EXPECT_EQ(vn_hash_slot(0u, 30, 0x7fffffff), static_cast<int>(0x80000000u % 0x7fffffffu));
}

TEST(VnBaseHash, SetGetReplaceAndSlots) {
    VnStringHash h;
    EXPECT_EQ(h.slotCount(), 17);
    EXPECT_EQ(h.get("a"), nullptr);
    VnStringList keys;
    h.keys(keys);
    EXPECT_EQ(keys.length(), 0);

    EXPECT_TRUE(h.set(new VnString("1"), "ab"));
    EXPECT_EQ(slotOf(h, "ab"), 1);
    EXPECT_TRUE(h.set(new VnString("\xC3\xA9"), VnString("\xC3\xA9")));
    EXPECT_EQ(slotOf(h, "\xC3\xA9"), 11);
    EXPECT_TRUE(h.set(new VnString("2"), "ab"));  // replaces in place
    EXPECT_EQ(h.length(), 2);
    EXPECT_EQ(slotOf(h, "ab"), 1);
    EXPECT_STREQ(h.get("ab")->value(), "2");

    // keys() and values() are in slot order and borrowed.
    h.keys(keys);
    ASSERT_EQ(keys.length(), 2);
    EXPECT_STREQ(keys.get(0)->value(), "ab");
    // forget() drops the borrowed pointers; a list that still held them would free strings the
    // table owns.
    keys.forget();
    VnStringList values;
    h.values(values);
    EXPECT_STREQ(values.get(1)->value(), "\xC3\xA9");
    values.forget();

    h.clear();
    EXPECT_EQ(h.length(), 0);
    EXPECT_EQ(h.slotCount(), 17);
    EXPECT_EQ(h.get("ab"), nullptr);
}

TEST(VnBaseHash, GrowthKeepsEveryKey) {
    VnStringHash h;
    std::set<int> sizes;
    for (int i = 0; i < 500; ++i) {
        const int before = h.slotCount();
        h.set(new VnString(i), VnString("k") + i);
        if (h.slotCount() != before && before == 17) {
            EXPECT_GE(h.slotCount(), 69);
            EXPECT_LE(h.slotCount(), 168);
        }
        sizes.insert(h.slotCount());
    }
    EXPECT_GT(sizes.size(), 1u);
    EXPECT_EQ(h.length(), 500);
    // A slot depends on the table size, so growing has to place the stored keys anew; a key left
    // in its old slot might not be found.
    for (int i = 0; i < 500; ++i) {
        const VnString* v = h.get(VnString("k") + i);
        ASSERT_NE(v, nullptr) << i;
        EXPECT_EQ(v->integervalue(), i);
    }
    h.pack();  // field 1 carries the true count
    const unsigned char* b = reinterpret_cast<const unsigned char*>(h.packContents());
    // Bytes 0 to 3 are the header and 4 to 7 the field tag, so the big-endian count starts at 8.
    // Unsigned bytes keep the 0xF4 of 500 = 0x1F4 from turning negative.
    EXPECT_EQ((b[8] << 24) | (b[9] << 16) | (b[10] << 8) | b[11], 500);
}

TEST(VnBaseHash, CopyKeepsSlotsAndForgetKeepsValues) {
    TestInnerHash h;
    TestInner* x = new TestInner();
    x->number = 3;
    h.set(x, "ab");
    TestInnerHash c(h);
    EXPECT_EQ(c.slotCount(), h.slotCount());
    ASSERT_NE(c.get("ab"), nullptr);
    EXPECT_NE(c.get("ab"), x);
    EXPECT_EQ(c.get("ab")->number, 3);
    EXPECT_EQ(c.keyAt(1) != nullptr, true);

    TestInner owned;
    TestInnerHash borrowed;
    borrowed.set(&owned, "mine");
    // The value lives on the stack, so the table must let go of it before its destructor would
    // delete it.
    borrowed.forget();  // value belongs to someone else
    EXPECT_EQ(borrowed.length(), 0);
}

TEST(VnHash, BinaryFormIsByteExact) {
    VnStringHash h;
    h.set(new VnString("b"), "a");
    const std::vector<unsigned char> want = {0,    0, 0,    1,    0, 1, 0, 1, 0, 0,
                                             0,    1, 0,    0x0A, 0, 3, 0, 0, 0, 1,
                                             0x61, 0, 0x1E, 0,    3, 0, 0, 0, 1, 0x62};
    EXPECT_EQ(packBytes(h), want);

    VnStringHash empty;
    EXPECT_EQ(packBytes(empty), (std::vector<unsigned char>{0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0}));

    LabelHash labels;
    labels.set(new TestInner(), "j");
    VnPack* p = &labels;
    EXPECT_EQ(p->type(), 116);
    EXPECT_STREQ(p->typeXML().value(), "116");
}

TEST(VnHash, DecodeRules) {
    // Duplicate key keeps the later value; decoding adds to what is there.
    Bytes b;
    // The count says 2 while three pairs follow, and the third is still stored: this count does
    // not limit the reading.
    b.i32(1).tag(1, 1).i32(2);
    b.tag(10, 3).str("x").tag(30, 3).str("first");
    b.tag(10, 3).str("x").tag(30, 3).str("second");
    b.tag(10, 3).str("tail");  // value missing at the end: default value
    VnStringHash h;
    h.set(new VnString("old"), "x");
    h.set(new VnString("kept"), "y");
    ASSERT_EQ(h.unpack(b.data(), b.size()), 0);
    EXPECT_EQ(h.length(), 3);
    EXPECT_STREQ(h.get("x")->value(), "second");
    EXPECT_STREQ(h.get("y")->value(), "kept");
    ASSERT_NE(h.get("tail"), nullptr);
    EXPECT_EQ(h.get("tail")->length(), 0);

    // A missing count and a count of 0 both leave the table empty, although a full pair follows.
    for (bool withCount : {false, true}) {
        Bytes z;
        z.i32(1);
        if (withCount)
            z.tag(1, 1).i32(0);
        z.tag(10, 3).str("k").tag(30, 3).str("v");
        VnStringHash none;
        EXPECT_EQ(none.unpack(z.data(), z.size()), 0);
        EXPECT_EQ(none.length(), 0);
    }

    // A record value of the wrong code: pair stored with a default, reading ends.
    Bytes w;
    w.i32(1).tag(1, 1).i32(2).tag(10, 3).str("a").tag(30, 4).i32(902).i32(8).tag(1, 1).i32(5);
    w.tag(10, 3).str("b").tag(30, 4).i32(901).i32(8).tag(1, 1).i32(6);
    TestInnerHash r;
    EXPECT_EQ(r.unpack(w.data(), w.size()), 0);
    EXPECT_EQ(r.length(), 1);
    ASSERT_NE(r.get("a"), nullptr);
    EXPECT_EQ(r.get("a")->number, -1);

    // Round trip of a record hash.
    TestInnerHash src;
    for (int i = 0; i < 40; ++i) {
        TestInner* t = new TestInner();
        t->number = i;
        src.set(t, VnString(i));
    }
    src.pack();
    TestInnerHash dst;
    ASSERT_EQ(dst.unpack(src.packContents(), src.packSize()), 0);
    EXPECT_EQ(dst.length(), 40);
    EXPECT_EQ(dst.get(VnString(39))->number, 39);
}

TEST(VnIntHash, SetLookupAndStream) {
    VnIntHash h;
    EXPECT_EQ(h.type(), 176);
    int out = -5;
    // A failed lookup returns false and leaves the output at -5.
    EXPECT_FALSE(h.get("a", out));
    EXPECT_EQ(out, -5);
    h.set(1, "a");
    h.set(2, "a");
    EXPECT_TRUE(h.get("a", out));
    EXPECT_EQ(out, 2);
    for (int i = 0; i < 200; ++i)
        h.set(i, VnString("n") + i);
    h.pack();
    VnIntHash back;
    ASSERT_EQ(back.unpack(h.packContents(), h.packSize()), 0);
    // The 200 keys n0 to n199 and "a", which was set twice but counts once.
    EXPECT_EQ(back.length(), 201);
    EXPECT_TRUE(back.get("n150", out));
    EXPECT_EQ(out, 150);

    VnIntHash one;
    one.set(7, "a");
    EXPECT_EQ(packBytes(one),
              (std::vector<unsigned char>{0, 0, 0, 1, 0, 1,   0, 1,  0, 0, 0, 1, 0, 10, 0,
                                          3, 0, 0, 0, 1, 'a', 0, 30, 0, 1, 0, 0, 0, 7}));
}

}  // namespace
