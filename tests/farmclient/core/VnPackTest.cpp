/*
 * Tests the binary form of VnPack, byte by byte and in round trips. A stream is a four-byte
 * version, 1, followed by fields, each with a two-byte id, a two-byte kind and a big-endian value;
 * strings and nested objects carry a length. In these cases unpack() returns an error code only
 * for trouble at the header. Damage further in ends decoding with 0 and leaves the members read so
 * far in place. Nesting depth, files, threads and the count kept by VnReference are covered as
 * well.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "TestRecords.h"
#include "core/VnPack.h"

namespace {

TEST(VnPackBinary, FieldEncodingsAreByteExact) {
    TestInner in;
    in.number = 0x01020304;
    in.label = "hi";
    const std::vector<unsigned char> want = {0, 0, 0, 1,              // header
                                             0, 1, 0, 1, 1, 2, 3, 4,  // field 1 int
                                             0, 2, 0, 3, 0, 0, 0, 2, 'h', 'i'};
    EXPECT_EQ(packBytes(in), want);

    TestRecord r;
    r.i = -2;
    r.c = 'A';
    r.s = "x";
    r.f = 1.0f;
    r.u = 7;
    r.ll = 0x0102030405060708LL;
    r.inner.number = 5;
    r.inner.label = "";
    Bytes b;
    b.i32(1);
    // The second argument of tag() is the kind: 1 int, 2 char, 3 string, 4 object, 5 float, 6
    // unsigned char, 7 64-bit integer. The float 1.0f is sent as its IEEE bit pattern 0x3F800000,
    // and the long long as two halves with the high one first.
    b.tag(1, 1).i32(-2);
    b.tag(2, 2).u8('A');
    b.tag(3, 3).str("x");
    b.tag(4, 5).i32(0x3F800000);
    b.tag(5, 6).u8(7);
    b.tag(6, 7).i32(0x01020304).i32(0x05060708);
    // nested object: code 901, length 16 (field 1 = 5, field 2 = "")
    b.tag(7, 4).i32(901).i32(16).tag(1, 1).i32(5).tag(2, 3).i32(0);
    // An empty list is still sent, as an object of 8 bytes: the header of field 1 and the count 0.
    b.tag(8, 4).i32(55).i32(8).tag(1, 1).i32(0);
    b.tag(9, 4).i32(903).i32(8).tag(1, 1).i32(0);
    EXPECT_EQ(packBytes(r), b.b);
}

TEST(VnPackBinary, RoundTripOfEveryKind) {
    TestRecord r;
    r.i = 123456;
    r.c = 'q';
    r.s = "text with \x01 bytes";
    r.f = -3.25f;
    r.u = 200;
    r.ll = -9000000000LL;
    r.inner.number = 77;
    r.inner.label = "inner";
    r.names.push(new VnString("a"));
    r.names.push(new VnString("bb"));
    r.inners.push(new TestInner());
    r.inners.get(0)->number = 9;
    r.pack();
    const std::string bytes(r.packContents(), r.packSize());

    TestRecord back;
    ASSERT_EQ(back.unpack(bytes.data(), static_cast<int>(bytes.size())), 0);
    EXPECT_EQ(back.i, 123456);
    EXPECT_EQ(back.c, 'q');
    EXPECT_TRUE(back.s == r.s);
    EXPECT_FLOAT_EQ(back.f, -3.25f);
    // The binary form keeps the full value of an unsigned char; the XML form reduces it to 0 or 1.
    EXPECT_EQ(back.u, 200);
    EXPECT_EQ(back.ll, -9000000000LL);
    EXPECT_EQ(back.inner.number, 77);
    EXPECT_STREQ(back.inner.label.value(), "inner");
    ASSERT_EQ(back.names.length(), 2);
    EXPECT_STREQ(back.names.get(1)->value(), "bb");
    ASSERT_EQ(back.inners.length(), 1);
    EXPECT_EQ(back.inners.get(0)->number, 9);
}

TEST(VnPackBinary, UnpackOfItsOwnPackedBytes) {
    TestRecord r;
    r.i = 5;
    r.s = "self";
    r.names.push(new VnString("n"));
    r.pack();
    // Emptied so that the one entry found afterwards can only come from the stream.
    r.names.clear();
    // The input is the buffer that r itself owns, so unpack() must not free it before the last
    // byte is read. The packSize() of 0 below shows that it is gone afterwards.
    EXPECT_EQ(r.unpack(r.packContents(), r.packSize()), 0);
    EXPECT_EQ(r.i, 5);
    EXPECT_EQ(r.names.length(), 1);
    EXPECT_EQ(r.packSize(), 0);
}

// 1 means there is no complete header, also for a null pointer with a length of 8; 3 means a
// version other than 1; 2 means a good header with no fields. The target keeps its 42 through all
// of them.
TEST(VnPackBinary, UnpackResultCodes) {
    TestInner t;
    t.number = 42;
    const char three[] = {0, 0, 0};
    EXPECT_EQ(t.unpack(three, 3), 1);
    EXPECT_EQ(t.unpack(nullptr, 8), 1);
    const char two[] = {0, 0, 0, 2};
    EXPECT_EQ(t.unpack(two, 4), 3);
    const char one[] = {0, 0, 0, 1};
    EXPECT_EQ(t.unpack(one, 4), 2);
    EXPECT_EQ(t.number, 42);
}

// These streams pass the header check, so unpack() returns 0 and the members show how far decoding
// got. A new TestInner has the number -1, and "old" is set before decoding to tell an untouched
// label from an overwritten one.
TEST(VnPackBinary, BadInputNeverReadsPastTheBuffer) {
    struct Case {
        const char* what;
        Bytes stream;
        int wantNumber;
        const char* wantLabel;
    };
    std::vector<Case> cases;
    {
        Bytes b;  // string announces more than remains: earlier fields stay
        b.i32(1).tag(1, 1).i32(5).tag(2, 3).i32(100).u8('a');
        cases.push_back({"long string", b, 5, "old"});
    }
    {
        Bytes b;  // negative string length
        // Field 1 comes again with 99 after the bad length; the expected 6 shows that decoding had
        // ended by then.
        b.i32(1).tag(1, 1).i32(6).tag(2, 3).i32(-1).tag(1, 1).i32(99);
        cases.push_back({"negative length", b, 6, "old"});
    }
    {
        Bytes b;  // int value cut short
        b.i32(1).tag(2, 3).str("ok").tag(1, 1).u8(0).u8(1);
        cases.push_back({"short int", b, -1, "ok"});
    }
    {
        Bytes b;  // zero-length string keeps the target
        // An empty string in a stream therefore cannot clear a label that the target already has.
        b.i32(1).tag(2, 3).i32(0).tag(1, 1).i32(3);
        cases.push_back({"empty string", b, 3, "old"});
    }
    {
        Bytes b;  // unknown fields of every skippable kind in between
        // A known kind can be stepped over because its size is known: 4 bytes for an int, 4 plus
        // the length for a string, 8 plus the length for an object.
        b.i32(1).tag(50, 1).i32(1).tag(51, 2).u8(1).tag(52, 3).str("zz");
        b.tag(53, 4).i32(999).i32(4).i32(0).tag(54, 5).i32(0).tag(55, 6).u8(0);
        b.tag(56, 7).i32(0).i32(0);  // 64-bit value: skipped as well
        b.tag(1, 1).i32(11).tag(2, 3).str("new");
        cases.push_back({"skips", b, 11, "new"});
    }
    {
        Bytes b;  // unknown kind 9 ends decoding
        // The size of a value of kind 9 is unknown, so the start of the next field cannot be
        // found.
        b.i32(1).tag(1, 1).i32(4).tag(60, 9).i32(0).tag(2, 3).str("no");
        cases.push_back({"unknown kind", b, 4, "old"});
    }
    {
        Bytes b;  // own id with a different type is not taken
        // Both fields have ids that TestInner uses, but with the kinds swapped, so the decoder
        // must compare id and kind together.
        b.i32(1).tag(1, 3).str("7").tag(2, 1).i32(1);
        cases.push_back({"type mismatch", b, -1, "old"});
    }
    {
        Bytes b;  // unknown object with a length beyond the end
        b.i32(1).tag(1, 1).i32(8).tag(70, 4).i32(1).i32(1000).tag(2, 3).str("no");
        cases.push_back({"object too long", b, 8, "old"});
    }
    {
        Bytes b;  // truncated inside a field header
        b.i32(1).tag(1, 1).i32(2).u8(0).u8(2);
        cases.push_back({"cut header", b, 2, "old"});
    }
    for (const Case& c : cases) {
        // Copy into an exact-size heap buffer so AddressSanitizer sees any
        // read past the end.
        std::unique_ptr<char[]> exact(new char[c.stream.size()]);
        std::memcpy(exact.get(), c.stream.data(), c.stream.size());
        TestInner t;
        t.label = "old";
        EXPECT_EQ(t.unpack(exact.get(), c.stream.size()), 0) << c.what;
        EXPECT_EQ(t.number, c.wantNumber) << c.what;
        EXPECT_STREQ(t.label.value(), c.wantLabel) << c.what;
    }
}

TEST(VnPackBinary, NestedObjectOfAnotherClassIsSkippedNotCast) {
    TestRecord r;
    r.inner.number = 5;
    r.s = "after";
    // Stream with field 7 holding a TestOther (code 902), then field 3.
    Bytes b;
    // Field 7 expects class code 901. With 902 the inner 66 must not reach inner.number, even
    // though the object's own field has the same id and kind.
    b.i32(1).tag(1, 1).i32(1).tag(7, 4).i32(902).i32(8).tag(1, 1).i32(66).tag(3, 3).str("x");
    TestRecord back;
    back.inner.number = 5;
    back.s = "keep";
    EXPECT_EQ(back.unpack(b.data(), b.size()), 0);
    EXPECT_EQ(back.i, 1);
    EXPECT_EQ(back.inner.number, 5);
    EXPECT_STREQ(back.s.value(), "keep");  // everything after is dropped

    // A nested object whose inner bytes are cut short stays within its length.
    Bytes c;
    // A length of 6 holds a four-byte field header and half an int. The inner decoder must stop
    // there, and the outer one go on with field 3.
    c.i32(1).tag(7, 4).i32(901).i32(6).tag(1, 1).u8(0).u8(9).tag(3, 3).str("y");
    TestRecord back2;
    EXPECT_EQ(back2.unpack(c.data(), c.size()), 0);
    EXPECT_EQ(back2.inner.number, -1);
    EXPECT_STREQ(back2.s.value(), "y");
}

// Builds a single line of nodes, with the root counted in depth. It loops instead of recursing, so
// 5000 levels take no stack here. The caller has to delete the root.
TestNode* chain(int depth) {
    TestNode* root = new TestNode();
    TestNode* cur = root;
    for (int d = 1; d < depth; ++d) {
        TestNode* child = new TestNode();
        child->id = d;
        cur->children.push(child);
        cur = child;
    }
    return root;
}

// Follows the first child only. A root without children counts as 1, which matches the way chain()
// counts.
int chainDepth(const TestNode& n) {
    int d = 1;
    const TestNode* cur = &n;
    while (cur->children.length() > 0) {
        cur = cur->children.get(0);
        ++d;
    }
    return d;
}

TEST(VnPackBinary, NestingDepthIsLimited) {
    // Each node nests its children list and each child: two levels per node.
    std::unique_ptr<TestNode> ok(chain(VnPack::kMaxDepth / 2));
    ok->pack();
    TestNode back;
    ASSERT_EQ(back.unpack(ok->packContents(), ok->packSize()), 0);
    EXPECT_EQ(chainDepth(back), VnPack::kMaxDepth / 2);

    std::unique_ptr<TestNode> deep(chain(5000));
    deep->pack();
    TestNode cut;
    // Levels past the limit are dropped without an error code, so a caller cannot tell from the 0
    // that the tree was cut.
    ASSERT_EQ(cut.unpack(deep->packContents(), deep->packSize()), 0);
    EXPECT_LE(chainDepth(cut), VnPack::kMaxDepth / 2 + 1);
    EXPECT_GE(chainDepth(cut), VnPack::kMaxDepth / 2);

    // A hand-made stream nesting 100000 levels must not exhaust the stack.
    Bytes b;
    b.i32(1);
    const long long levels = 100000;
    for (long long k = levels; k >= 1; --k) {
        // One level takes 32 bytes: 12 for the list's field header, code and length, 8 for its
        // count and 12 for the same three parts of its item. Each length must enclose the deeper
        // levels: for k = 1 the two are 20 and 0, for k = 2 they are 52 and 32.
        b.tag(2, 4).i32(905).i32(20 + 32 * (k - 1)).tag(1, 1).i32(1);
        b.tag(10, 4).i32(904).i32(32 * (k - 1));
    }
    TestNode hostile;
    EXPECT_EQ(hostile.unpack(b.data(), b.size()), 0);
    EXPECT_LE(chainDepth(hostile), VnPack::kMaxDepth / 2 + 1);
}

TEST(VnPackBinary, ArchiveAndRecover) {
    const std::string dir = testing::TempDir();
    // The process id keeps test processes that run at the same time from sharing a file.
    const VnString path = (dir + "/vnpack_archive_" + std::to_string(::getpid()) + ".bin").c_str();
    TestRecord r;
    r.i = 31;
    r.s = "stored";
    r.names.push(new VnString("n"));
    const int n = r.archive(path);
    EXPECT_GT(n, 4);
    EXPECT_EQ(r.packSize(), 0);  // buffer released
    TestRecord back;
    EXPECT_EQ(back.recover(path), n);
    EXPECT_EQ(back.i, 31);
    EXPECT_STREQ(back.s.value(), "stored");
    EXPECT_EQ(back.names.length(), 1);

    {
        // The scope closes the file, so the four bytes are written out before recover() reads
        // them. The count is passed because the text contains zero bytes.
        std::ofstream header(path.value(), std::ios::binary | std::ios::trunc);
        header.write("\0\0\0\1", 4);
    }
    // A file with nothing but a header gives 0, the same result as a missing file or a directory.
    EXPECT_EQ(back.recover(path), 0);
    std::remove(path.value());
    EXPECT_EQ(back.recover(path), 0);
    EXPECT_EQ(back.recover(VnString(dir.c_str())), 0);  // a directory
    EXPECT_EQ(r.archive(VnString((dir + "/no/such/dir/x").c_str())), 0);
}

TEST(VnPackBinary, PackingOnSeveralThreads) {
    std::vector<std::thread> threads;
    // One slot for each thread, sized before the first one starts. It holds int because
    // vector<bool> packs its elements into shared bytes, where writes from several threads would
    // race.
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &ok] {
            bool good = true;
            for (int k = 0; k < 300; ++k) {
                TestRecord r;
                // The values differ between threads, as thread 2 uses 2007 at k = 7, so data mixed
                // in from another thread would show.
                r.i = t * 1000 + k;
                r.s = VnString(k);
                r.names.push(new VnString("x"));
                r.pack();
                TestRecord back;
                good = good && back.unpack(r.packContents(), r.packSize()) == 0 && back.i == r.i &&
                       back.s == r.s && back.names.length() == 1;
            }
            ok[t] = good;
        });
    }
    // The joins must come before the slots are read; they also make the writes visible here.
    for (auto& th : threads)
        th.join();
    for (int v : ok)
        EXPECT_EQ(v, 1);
}

}  // namespace

#include "core/VnReference.h"

namespace {

class NameResolver : public VnReference {
public:
    bool valid(const VnString&) override { return true; }
    bool variable(const VnString&) override { return false; }
};

TEST(VnReference, CountAndEmptyForms) {
    NameResolver r;
    EXPECT_EQ(r.type(), 180);
    EXPECT_STREQ(r.typeXML().value(), "reference");
    EXPECT_EQ(r.count(), 0);
    r.increment();
    r.increment();
    r.decrement();
    EXPECT_EQ(r.count(), 1);
    // The count belongs to one object. A copy starts at 0, and assignment leaves the target's own
    // 0 alone although r stands at 1.
    NameResolver copy(r);
    EXPECT_EQ(copy.count(), 0);
    copy = r;
    EXPECT_EQ(copy.count(), 0);
    VnString out("old");
    r.value("name", out);
    EXPECT_STREQ(out.value(), "name");
    r.pack();
    EXPECT_EQ(r.packSize(), 4);  // header only
}

}  // namespace
