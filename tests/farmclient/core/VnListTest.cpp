/*
 * Checks the owning pointer list and the record lists built on it: growth, who deletes an element,
 * deep copies, the packed byte layout, and what decoding does with fields that disagree with the
 * announced count. A small record counts its live and destroyed instances in static members, so a
 * leak or a double delete shows up as a wrong number. Those counters are shared by the tests, so a
 * test that reads one resets it first. Decoding is fed hand-built byte streams whose class and
 * field numbers must match that record.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestRecords.h"
#include "core/VnList.h"
#include "core/VnStringList.h"

namespace {

// Counts destructor runs, to check ownership.
struct Counted : public VnPack {
    // The decoding tests write 910 by hand as the class number of an element, and field 1 for its
    // value, so changing either here means changing those streams too.
    enum { kType = 910 };
    static int alive;
    static int destroyed;
    int v = 0;
    Counted() { ++alive; }
    // A copy raises alive as well, because its destructor will lower it; otherwise copied lists
    // would drive the count below zero.
    Counted(const Counted& o) : VnPack(o), v(o.v) { ++alive; }
    ~Counted() override {
        --alive;
        ++destroyed;
    }
    void copy(const Counted& o) { v = o.v; }
    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("counted"); }
    void encode() override { store(1, v); }
    void decode() override { restore(1, v); }
    void encodeXML() override { storeXML("v", v); }
    void decodeXML() override { restoreXML("v", v); }
};
int Counted::alive = 0;
int Counted::destroyed = 0;
VN_NAMED_LIST(CountedList, Counted, 911, "counted_list");

Counted* make(int v) {
    Counted* c = new Counted();
    c->v = v;
    return c;
}

TEST(VnBaseList, EmptyListOperations) {
    VnBaseList<VnString> l;
    EXPECT_EQ(l.length(), 0);
    EXPECT_EQ(l.get(0), nullptr);
    EXPECT_EQ(l.pop(), nullptr);
    EXPECT_EQ(l.shift(), nullptr);
    EXPECT_EQ(l.remove(0), nullptr);
    VnString s("x");
    EXPECT_FALSE(l.set(&s, 0));
    EXPECT_EQ(l.capacity(), 0);
}

// Capacity becomes 2n+1 only when a push finds the list full: 0, 1, 3, 7, 15, and the 16th push,
// finding 15 slots taken, makes 31. The values are read back afterwards to show that elements
// survive the moves.
TEST(VnBaseList, GrowthRunsThroughTwoNPlusOne) {
    VnBaseList<VnString> l;
    std::vector<int> caps;
    for (int i = 0; i < 16; ++i) {
        l.push(new VnString(i));
        if (caps.empty() || caps.back() != l.capacity())
            caps.push_back(l.capacity());
    }
    EXPECT_EQ(caps, (std::vector<int>{1, 3, 7, 15, 31}));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(l.get(i)->integervalue(), i);
}

TEST(VnBaseList, OwnershipOfRemovePopShiftClearForget) {
    Counted::alive = 0;
    Counted::destroyed = 0;
    {
        CountedList l;
        for (int i = 0; i < 5; ++i)
            l.push(make(i));
        // Removed elements belong to the caller, hence the unique_ptr. Taking index 2 out of
        // 0,1,2,3,4 closes the gap and leaves 0,1,3,4; pop and shift below then take 4 and 0,
        // leaving 1 and 3.
        std::unique_ptr<Counted> third(static_cast<Counted*>(l.remove(2)));
        EXPECT_EQ(third->v, 2);
        ASSERT_EQ(l.length(), 4);
        EXPECT_EQ(l.get(0)->v, 0);
        EXPECT_EQ(l.get(1)->v, 1);
        EXPECT_EQ(l.get(2)->v, 3);
        EXPECT_EQ(l.get(3)->v, 4);
        std::unique_ptr<Counted> last(l.pop());
        std::unique_ptr<Counted> first(l.shift());
        EXPECT_EQ(last->v, 4);
        EXPECT_EQ(first->v, 0);
        EXPECT_EQ(l.length(), 2);
        EXPECT_EQ(l.get(0)->v, 1);

        // The element must be kept in a pointer before set, since the list lets go of it without
        // deleting it. It is put back before clear, which would otherwise delete the stack object.
        Counted* borrowed = l.get(0);
        Counted replacement;
        EXPECT_TRUE(l.set(&replacement, 0));  // old pointer not deleted
        EXPECT_TRUE(l.set(borrowed, 0));
        EXPECT_EQ(Counted::destroyed, 0);

        l.clear();
        EXPECT_EQ(Counted::destroyed, 2);  // each element exactly once
        EXPECT_EQ(l.length(), 0);

        Counted a, b;
        l.push(&a);
        l.push(&b);
        // The list has to forget a and b before the scope ends, as its destructor would delete
        // stack objects. All eight instances made in this block are gone when alive is checked
        // after it.
        l.forget();  // borrowed pointers: nothing deleted
        EXPECT_EQ(Counted::destroyed, 2);
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(VnBaseList, ShiftEverythingThenPushAgain) {
    Counted::destroyed = 0;
    CountedList l;
    l.push(make(1));
    l.push(make(2));
    std::unique_ptr<Counted> a(l.shift());
    std::unique_ptr<Counted> b(l.shift());
    EXPECT_EQ(l.length(), 0);
    l.push(make(3));
    ASSERT_EQ(l.length(), 1);
    EXPECT_EQ(l.get(0)->v, 3);
    l.clear();
    // Only element 3 was still in the list when it was cleared; 1 and 2 are held by the
    // unique_ptrs and live until the test ends.
    EXPECT_EQ(Counted::destroyed, 1);
}

TEST(VnBaseList, CopyIsDeep) {
    CountedList a;
    a.push(make(1));
    a.push(make(2));
    CountedList b(a);
    CountedList c;
    c.push(make(9));
    // Assignment replaces what the target held: c had the element 9, yet ends with two elements,
    // not three. Differing pointers show that the elements themselves were copied, so both lists
    // can delete their own.
    c = a;
    for (CountedList* l : {&b, &c}) {
        ASSERT_EQ(l->length(), 2);
        EXPECT_EQ(l->get(1)->v, 2);
        EXPECT_NE(l->get(1), a.get(1));
    }
}

TEST(VnList, StringListBytesAreByteExact) {
    VnStringList l;
    l.push(new VnString("ab"));
    // Field 1 of type 1 holds the count 1, then field 10 of type 3 holds the length 2 and the
    // letters "ab": 8 + 8 + 2 = 18 bytes. With the four bytes in front of a packed object that
    // makes 22.
    const std::vector<unsigned char> body = {0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00,
                                             0x0A, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x61, 0x62};
    std::vector<unsigned char> packed = packBytes(l);
    ASSERT_EQ(packed.size(), 22u);
    EXPECT_EQ(std::vector<unsigned char>(packed.begin() + 4, packed.end()), body);

    VnStringList empty;
    packed = packBytes(empty);
    EXPECT_EQ(std::vector<unsigned char>(packed.begin() + 4, packed.end()),
              (std::vector<unsigned char>{0, 1, 0, 1, 0, 0, 0, 0}));
    VnStringList back;
    // The 12 bytes are the four leading ones and the 8 of a zero count.
    EXPECT_EQ(back.unpack(reinterpret_cast<const char*>(packed.data()), 12), 0);
    EXPECT_EQ(back.length(), 0);

    // Inside a record: an object field with code 55 and length 18.
    TestRecord r;
    r.names.push(new VnString("ab"));
    packed = packBytes(r);
    // Field 8 of type 4, then the class number and the body length, 12 bytes in all. The body
    // follows at once, without the four leading bytes that a list packed on its own has.
    const std::vector<unsigned char> field = {0, 8, 0, 4, 0, 0, 0, 55, 0, 0, 0, 18};
    auto at = std::search(packed.begin(), packed.end(), field.begin(), field.end());
    ASSERT_NE(at, packed.end());
    EXPECT_TRUE(std::equal(body.begin(), body.end(), at + 12));
}

TEST(VnList, DecodeReadsEveryFieldAfterTheCountAndAppends) {
    // Count 2, three element objects.
    Bytes b;
    b.i32(1).tag(1, 1).i32(2);
    // Each element is field 10 of type 4 with class 910 and length 8, which covers a four-byte tag
    // and a four-byte value. The third is read although the count says 2, and the two elements
    // pushed beforehand stay, giving 5 with the value 9 last.
    for (int v : {7, 8, 9})
        b.tag(10, 4).i32(910).i32(8).tag(1, 1).i32(v);
    CountedList l;
    l.push(make(1));
    l.push(make(2));
    ASSERT_EQ(l.unpack(b.data(), b.size()), 0);
    ASSERT_EQ(l.length(), 5);
    EXPECT_EQ(l.get(4)->v, 9);

    // Count 0: the element fields after it are skipped.
    Bytes z;
    z.i32(1).tag(1, 1).i32(0).tag(10, 4).i32(910).i32(8).tag(1, 1).i32(3);
    CountedList none;
    EXPECT_EQ(none.unpack(z.data(), z.size()), 0);
    EXPECT_EQ(none.length(), 0);

    // A field that is not a field 10 makes no element (a peer cannot turn
    // every four bytes into a record).
    Bytes odd;
    odd.i32(1).tag(1, 1).i32(1).tag(99, 1).i32(5).tag(10, 4).i32(910).i32(8).tag(1, 1).i32(4);
    CountedList two;
    EXPECT_EQ(two.unpack(odd.data(), odd.size()), 0);
    ASSERT_EQ(two.length(), 1);
    EXPECT_EQ(two.get(0)->v, 4);

    // An element of another class is skipped; reading goes on.
    Bytes wrong;
    wrong.i32(1).tag(1, 1).i32(2).tag(10, 4).i32(902).i32(8).tag(1, 1).i32(4);
    wrong.tag(10, 4).i32(910).i32(8).tag(1, 1).i32(5);
    CountedList cut;
    EXPECT_EQ(cut.unpack(wrong.data(), wrong.size()), 0);
    ASSERT_EQ(cut.length(), 1);
    EXPECT_EQ(cut.get(0)->v, 5);

    // Elements that took none of their fields count only up to the count.
    Bytes empty;
    empty.i32(1).tag(1, 1).i32(2);
    for (int i = 0; i < 1000; ++i)
        empty.tag(10, 4).i32(910).i32(0);
    // Of the 1000 empty elements two are kept, as many as the count allows. This one carries a
    // value, so it is still taken after them and becomes the third.
    empty.tag(10, 4).i32(910).i32(8).tag(1, 1).i32(6);
    CountedList blanks;
    EXPECT_EQ(blanks.unpack(empty.data(), empty.size()), 0);
    ASSERT_EQ(blanks.length(), 3);
    EXPECT_EQ(blanks.get(1)->v, 0);
    EXPECT_EQ(blanks.get(2)->v, 6);
}

TEST(VnList, ThroughAVnPackPointer) {
    Counted::alive = 0;
    VnPack* p = new CountedList();
    static_cast<CountedList*>(p)->push(make(1));
    EXPECT_EQ(p->type(), 911);
    EXPECT_STREQ(p->typeXML().value(), "counted_list");
    // Deleting through the base pointer must run the list's destructor, which in turn frees the
    // element; alive would stay at 1 otherwise.
    delete p;
    EXPECT_EQ(Counted::alive, 0);
}

TEST(VnStringList, FindSortJoin) {
    VnStringList l;
    EXPECT_EQ(l.find("x"), -1);
    EXPECT_EQ(l.join(",").length(), 0);
    l.push(new VnString("pear"));
    EXPECT_STREQ(l.join(", ").value(), "pear");
    for (const char* s : {"apple", "", "zoo", "apple", "fig"})
        l.push(new VnString(s));
    // "apple" is in the list twice, at 1 and 4, and find gives the first.
    EXPECT_EQ(l.find("apple"), 1);
    l.sort();
    // The empty string sorts first, so the joined text starts with a separator; in the reversed
    // order below it comes last and the text ends with one.
    EXPECT_STREQ(l.join(",").value(), ",apple,apple,fig,pear,zoo");
    l.sort([](const VnString* a, const VnString* b) { return -vn_string_sort_func(a, b); });
    EXPECT_STREQ(l.join("|").value(), "zoo|pear|fig|apple|apple|");

    // Larger lists, including many equal elements.
    VnStringList big;
    // 7919 and 50 have no common factor, so the values 0 to 49 turn up 60 times each, in scattered
    // order. They are compared as numbers, since as text "10" would come before "9".
    for (int i = 0; i < 3000; ++i)
        big.push(new VnString((i * 7919) % 50));
    big.sort(
        [](const VnString* a, const VnString* b) { return a->integervalue() - b->integervalue(); });
    for (int i = 1; i < big.length(); ++i) {
        ASSERT_LE(big.get(i - 1)->integervalue(), big.get(i)->integervalue());
    }
}

}  // namespace
