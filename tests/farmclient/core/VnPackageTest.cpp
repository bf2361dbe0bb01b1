/*
 * Exercises the VnPackage class, which reads and writes the same compact text as the C functions
 * and is compared with them directly. Most tests expand a text, change or copy the node, and check
 * the result through compact. Ownership runs through the whole set: children pushed or set as
 * pointers belong to the node, copies are deep, and only release gives children back to the
 * caller.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/VnPackage.h"
#include "core/VnPackageC.h"
#include "core/VnPackageText.h"
#include "core/VnStringList.h"

namespace {

// The result of expand is dropped, so a malformed text would give a partial node instead of a
// failure here.
VnPackage expanded(const char* text) {
    VnPackage p;
    p.expand(text);
    return p;
}

// The two readers are checked against each other, not against fixed texts, so they must also agree
// on broken input such as a missing bracket or a trailing backslash.
TEST(VnPackage, ClassAndCInterfaceReadAndWriteTheSameText) {
    const char* inputs[] = {
        "(=)",
        "(job=(name=render\\(1\\))(frames=(=1)(=2)(=3))(opts=(a\\=b=c=d)(\\\\=x)))",
        "(h=(a=1)\n (b=2)  \n)",
        "(h=(a=1)(b=2",
        "(a(b)=v)",
        "(n=v\\",
        "(=(=(=(=))))",
        " (a=1)",
        "(x=)junk",
    };
    for (const char* in : inputs) {
        VnPackage p;
        p.expand(in);
        _vn_package_pack* c = vn_package_expand(in);
        ASSERT_NE(c, nullptr) << in;
        EXPECT_EQ(p.compact().str(), std::string(vn_package_compact(c))) << in;
        vn_package_destroy(c);
    }
}

// Only the first child counts: "(a=(=1)(b=2))" is an array although its second child has a name. A
// node without children is a scalar.
TEST(VnPackage, ObjtypeFollowsTheFirstChild) {
    EXPECT_EQ(expanded("(a=1)").objtype(), VnPackage::kScalar);
    EXPECT_EQ(expanded("(a=(b=1)(=2))").objtype(), VnPackage::kHash);
    EXPECT_EQ(expanded("(a=(=1)(b=2))").objtype(), VnPackage::kArray);
    EXPECT_EQ(VnPackage().type(), 167);
}

// The text read is joined to what the node already holds: "pre" and "fix" give "prefix", "v" and
// "ue" give "vue", and the new child follows the first. Clear a node first to read into it afresh.
TEST(VnPackage, ExpandAppendsToTheNode) {
    VnPackage p("pre", "v");
    p.push(VnString("first"));
    EXPECT_TRUE(p.expand("(fix=ue(=second))"));
    EXPECT_EQ(p.name().str(), "prefix");
    EXPECT_EQ(p.value().str(), "vue");
    ASSERT_EQ(p.length(), 2);
    EXPECT_EQ(p.get(1)->value().str(), "second");
    // Text that does not start with "(" is refused and leaves the node as it was, as the next
    // check confirms.
    EXPECT_FALSE(p.expand("x(a=1)"));
    EXPECT_EQ(p.compact().str(), "(prefix=vue(=first)(=second))");
}

TEST(VnPackage, CopyIsDeep) {
    VnPackage a = expanded("(a=1(b=2(c=3)))");
    VnPackage b("old", "x");
    b.push(new VnPackage("gone", "y"));
    b = a;
    // Changed after the assignment, so a child shared between a and b would show up in b.
    a.get(0)->value("changed");
    EXPECT_EQ(b.compact().str(), "(a=1(b=2(c=3)))");
    VnPackage c(b);
    b.clear();
    EXPECT_EQ(b.length(), 0);
    EXPECT_EQ(c.compact().str(), "(a=1(b=2(c=3)))");
    // An assignment that cleared its target before copying would lose the whole tree here.
    c = c;
    EXPECT_EQ(c.compact().str(), "(a=1(b=2(c=3)))");
}

TEST(VnPackage, SetReplacesByNameOrAppends) {
    VnPackage p = expanded("(h=(a=1)(b=2))");
    p.set("b", "20");
    p.set("c", "3");
    // The node takes the name it is filed under, so "x" becomes "a". Setting by index, below,
    // keeps the node's own name.
    p.set("a", new VnPackage("x", "10"));
    EXPECT_EQ(p.compact().str(), "(h=(a=10)(b=20)(c=3))");
    VnPackage* node = new VnPackage("z", "0");
    EXPECT_TRUE(p.set(1, node));
    EXPECT_EQ(p.get(1), node);
    // With three children the valid indexes are 0 to 2. A refused call must leave the node alone,
    // since p already holds it at index 1.
    EXPECT_FALSE(p.set(3, node));
    EXPECT_FALSE(p.set(-1, node));
    EXPECT_EQ(p.get(-1), nullptr);
    EXPECT_EQ(p.get(3), nullptr);
    EXPECT_EQ(p.compact().str(), "(h=(a=10)(z=0)(c=3))");
}

TEST(VnPackage, ReleaseHandsTheChildrenOver) {
    VnPackage p = expanded("(h=(a=1)(b=2))");
    // Fetched before release, because the node no longer lists its children afterwards and the
    // caller has to delete them.
    VnPackage* a = p.get(0);
    VnPackage* b = p.get(1);
    p.release();
    EXPECT_EQ(p.length(), 0);
    EXPECT_EQ(a->name().str(), "a");
    delete a;
    delete b;
}

TEST(VnPackage, CollectTakesNonEmptyTextsDepthFirst) {
    VnStringList out;
    // Each node gives its name, then its value, then its children, and empty texts are skipped.
    // The temporary tree is gone after this statement, so the list must hold its own copies.
    expanded("(job=(a=1)(=(=x)(b=))(=))")._collect(out);
    ASSERT_EQ(out.length(), 5);
    const char* expected[] = {"job", "a", "1", "x", "b"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(out.get(i)->str(), expected[i]);
    }
}

TEST(VnPackage, DisplayShowsNestingWithBrackets) {
    testing::internal::CaptureStdout();
    // Children are indented two blanks deeper, with braces for a hash and round brackets for an
    // array. The nameless x sits at four blanks, and the blank before "=>" makes five.
    expanded("(job=(a=1)(list=(=x)))")._display(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "job => \n{\n  a => 1\n  list => \n  (\n     => x\n  )\n}\n");
}

TEST(VnPackage, DeepTextStopsAtTheDepthLimit) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) {
        deep += "(=";
    }
    VnPackage p;
    // Reports false, yet the levels up to the limit stay in the node. The length is passed
    // explicitly.
    EXPECT_FALSE(p.expand(VnString(deep.data(), static_cast<int>(deep.size()))));
    int depth = 0;
    for (const VnPackage* n = &p; n; n = n->get(0)) {
        ++depth;
    }
    EXPECT_EQ(depth, vnpackage::kMaxDepth);
}

TEST(VnPackage, BytesAfterAZeroByteAreRead) {
    const char text[] = "(a=x\0y)";
    VnPackage p;
    // The array has 8 bytes with its terminator, so 7 are passed. The value is the 3 bytes x, zero
    // and y, which a reader stopping at the zero byte would cut to 1.
    p.expand(VnString(text, sizeof text - 1));
    EXPECT_EQ(p.value().length(), 3);
    EXPECT_EQ(p.compact().length(), static_cast<int>(sizeof text - 1));
}

}  // namespace
