/*
 * Exercises the C functions for trees of named nodes: build a tree or read one from text, write it
 * back, and compare the bytes. The compact form "(name=value children)" is the common yardstick,
 * so the XML, file and nesting tests also compare it instead of walking each node. A Tree guard
 * destroys every root held in it, while nodes pushed under a root are left to that root. The texts
 * handed back by the writers are not freed here; they are compared at once or copied into a
 * std::string.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ScratchDir.h"
#include "core/VnPackageC.h"
#include "core/VnPackageText.h"

namespace {

// Owns a tree for the length of a test.
struct Tree {
    // A null node may be held, since NullArgumentsDoNothing expects vn_package_destroy(nullptr) to
    // return 0.
    explicit Tree(_vn_package_pack* p) : node(p) {}
    ~Tree() { vn_package_destroy(node); }
    // Copying is deleted because two guards on one node would destroy it twice.
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    _vn_package_pack* node;
};

// Building a std::string from a null pointer is undefined, so null is turned into a visible
// marker. The result is a copy and does not depend on how long the source buffer lives.
std::string text(const char* p) {
    return p ? std::string(p) : std::string("<null>");
}

// The caller must hand the result to a parent or a Tree, as nothing here destroys it. A null name
// skips the setter, which gives a nameless node such as "(=x)".
_vn_package_pack* leaf(const char* name, const char* value) {
    _vn_package_pack* n = vn_package_new();
    if (name) {
        vn_package_set_name(n, name);
    }
    vn_package_set_value(n, value);
    return n;
}

TEST(VnPackageC, CompactWritesTheGrammarByteForByte) {
    Tree empty(vn_package_new());
    // Even a node with neither name, value nor children writes both brackets and the "=".
    EXPECT_EQ(text(vn_package_compact(empty.node)), "(=)");

    Tree root(vn_package_new());
    vn_package_set_name(root.node, "pkg");
    vn_package_list_push(root.node, leaf("a", "1"));
    _vn_package_pack* arr = vn_package_new();
    vn_package_set_name(arr, "list");
    vn_package_list_push(arr, leaf(nullptr, "x"));
    vn_package_list_push(arr, leaf(nullptr, "y"));
    vn_package_list_push(root.node, arr);
    // The value is the nine bytes a\b(c)d=e. Its four special bytes each gain one backslash, so
    // thirteen bytes are written.
    vn_package_list_push(root.node, leaf("odd", "a\\b(c)d=e"));
    EXPECT_EQ(text(vn_package_compact(root.node)),
              "(pkg=(a=1)(list=(=x)(=y))(odd=a\\\\b\\(c\\)d\\=e))");
}

// Runs all 49 pairs of the seven samples as name and value, on a root and on its child, so an
// escape missed at either level changes the second text.
TEST(VnPackageC, SpecialBytesSurviveCompactThenExpand) {
    const std::vector<std::string> samples = {"(", ")", "=", "\\", "a(b)c=d\\e", "\\\\((==))", ""};
    for (const auto& name : samples) {
        for (const auto& value : samples) {
            Tree root(vn_package_new());
            vn_package_set_name(root.node, name.c_str());
            vn_package_set_value(root.node, value.c_str());
            vn_package_list_push(root.node, leaf(name.c_str(), value.c_str()));
            // Copied because it is compared after compact has been called a second time.
            const std::string once = vn_package_compact(root.node);
            Tree back(vn_package_expand(once.c_str()));
            ASSERT_NE(back.node, nullptr);
            // The length shows a lost or leftover backslash directly: the sample \\((==)) must
            // come back as 8 bytes, not as its escaped 16.
            EXPECT_EQ(vn_package_name_len(back.node), static_cast<int>(name.size()));
            // An empty value is read back as null, whereas the length of an empty name is simply
            // 0.
            EXPECT_EQ(text(vn_package_get_value(back.node)), value.empty() ? "<null>" : value);
            ASSERT_EQ(vn_package_list_len(back.node), 1);
            EXPECT_EQ(vn_package_compact(back.node), once) << once;
        }
    }
}

TEST(VnPackageC, ExpandReadsHandWrittenText) {
    struct Case {
        const char* input;
        const char* compact;  // what the tree read writes back
    };
    // A name runs to the first unescaped "=", while a value runs to an unescaped bracket. The
    // expected text is therefore the normal form and often differs from the input: "(k=a=b)"
    // splits into k and a=b, and the second "=" is written back escaped.
    const Case cases[] = {
        // An unescaped "=" inside a value is part of the value.
        {"(k=a=b)", "(k=a\\=b)"},
        // White space and line ends between children are skipped.
        {"(h=(a=1)\n  (b=2) \t\n)", "(h=(a=1)(b=2))"},
        // A missing closing bracket still keeps the node and its children.
        {"(h=(a=1)(b=2", "(h=(a=1)(b=2))"},
        // Unescaped brackets inside a name belong to the name.
        {"(a(b)=v)", "(a\\(b\\)=v)"},
        // A trailing backslash ends the token.
        {"(n\\", "(n=)"},
        {"(n=v\\", "(n=v)"},
        // Nothing after the root is read.
        {"(a=1)(b=2)", "(a=1)"},
        // Text not starting with "(" gives an empty node.
        {" (a=1)", "(=)"},
        {"x", "(=)"},
    };
    for (const auto& c : cases) {
        Tree t(vn_package_expand(c.input));
        ASSERT_NE(t.node, nullptr) << c.input;
        EXPECT_EQ(text(vn_package_compact(t.node)), c.compact) << c.input;
    }
    // Only empty or null text yields no node at all; any other wrong start, such as "x" above,
    // still yields an empty one.
    EXPECT_EQ(vn_package_expand(""), nullptr);
    EXPECT_EQ(vn_package_expand(nullptr), nullptr);
}

TEST(VnPackageC, EmptyTextsAreStoredAsNull) {
    // The outer node has one child, and both lack name and value. The child still counts although
    // it carries no text.
    Tree t(vn_package_expand("(=(=))"));
    EXPECT_EQ(vn_package_get_name(t.node), nullptr);
    EXPECT_EQ(vn_package_get_value(t.node), nullptr);
    EXPECT_EQ(vn_package_list_len(t.node), 1);
    vn_package_set_name(t.node, "n");
    EXPECT_EQ(text(vn_package_get_name(t.node)), "n");
    // Setting "" clears the earlier name back to null instead of storing a text of length zero.
    vn_package_set_name(t.node, "");
    EXPECT_EQ(vn_package_get_name(t.node), nullptr);
    EXPECT_EQ(vn_package_name_len(t.node), 0);
}

// With a null argument, functions that return a number give 0 and functions that return a pointer
// give null, so callers can chain calls without checking each step.
TEST(VnPackageC, NullArgumentsDoNothing) {
    EXPECT_EQ(vn_package_set_name(nullptr, "x"), 0);
    EXPECT_EQ(vn_package_set_value(nullptr, "x"), 0);
    EXPECT_EQ(vn_package_get_name(nullptr), nullptr);
    EXPECT_EQ(vn_package_list_len(nullptr), 0);
    EXPECT_EQ(vn_package_list_get(nullptr, 0), nullptr);
    EXPECT_EQ(vn_package_list_push(nullptr, nullptr), 0);
    EXPECT_EQ(vn_package_destroy(nullptr), 0);
    EXPECT_EQ(vn_package_compact(nullptr), nullptr);
    EXPECT_EQ(vn_package_xml_compact(nullptr), nullptr);
    EXPECT_EQ(vn_package_xml_expand(nullptr), nullptr);
    EXPECT_EQ(vn_package_archive(nullptr, "x"), 0);
    EXPECT_EQ(vn_package_recover(nullptr), nullptr);
    Tree t(vn_package_new());
    // The refused push adds no entry, so index 0 is still past the end, and both it and -1 must
    // give null.
    EXPECT_EQ(vn_package_list_push(t.node, nullptr), 0);
    EXPECT_EQ(vn_package_list_get(t.node, 0), nullptr);
    EXPECT_EQ(vn_package_list_get(t.node, -1), nullptr);
}

// In this tree the children decide the element: named children make a hash, nameless ones an
// array, and a node without children a scalar, even when its value is empty.
TEST(VnPackageC, XmlCompactWritesIndentedElements) {
    // Reading removes the backslashes, so the stored value is a(1). The XML writer then puts them
    // in again, which is why they show up in the expected scalar.
    Tree t(vn_package_expand("(job=(name=a\\(1\\))(frames=(=1)(=2))(empty=))"));
    EXPECT_EQ(text(vn_package_xml_compact(t.node)),
              "<hash name = \"job\">\n"
              "\t<scalar name = \"name\">a\\(1\\)</scalar>\n"
              "\t<array name = \"frames\">\n"
              "\t\t<scalar>1</scalar>\n"
              "\t\t<scalar>2</scalar>\n"
              "\t</array>\n"
              "\t<scalar name = \"empty\"></scalar>\n"
              "</hash>\n");
    // Indentation restarts at 0 on every call.
    EXPECT_EQ(text(vn_package_xml_compact(t.node)).substr(0, 5), "<hash");
}

// The name attribute is accepted with spaces around "=", in double quotes, in apostrophes or with
// no quotes, and other attributes are passed over.
TEST(VnPackageC, XmlExpandReadsElementsVerbatim) {
    // The backslash escapes written by the XML writer are kept on reading.
    Tree t(
        vn_package_xml_expand("<hash name = \"job\">\n"
                              "\t<scalar name = \"name\">a\\(1\\)</scalar>\n"
                              "\t<array name='frames'>\n"
                              "\t\t<scalar>1 </scalar>\n"
                              "\t\t<scalar name=plain other=\"x\">2</scalar>\n"
                              "\t</array>\n"
                              "</hash>\n"));
    ASSERT_NE(t.node, nullptr);
    EXPECT_EQ(text(vn_package_get_name(t.node)), "job");
    ASSERT_EQ(vn_package_list_len(t.node), 2);
    // The value holds the six bytes a\(1\), not the four of a(1).
    EXPECT_EQ(text(vn_package_get_value(vn_package_list_get(t.node, 0))), "a\\(1\\)");
    _vn_package_pack* frames = vn_package_list_get(t.node, 1);
    EXPECT_EQ(text(vn_package_get_name(frames)), "frames");
    ASSERT_EQ(vn_package_list_len(frames), 2);
    // The blank before the closing tag belongs to the value; scalar content is not trimmed.
    EXPECT_EQ(text(vn_package_get_value(vn_package_list_get(frames, 0))), "1 ");
    EXPECT_EQ(text(vn_package_get_name(vn_package_list_get(frames, 1))), "plain");
    EXPECT_EQ(vn_package_xml_expand(""), nullptr);
}

// Both quote styles must give the same tree. The blank inside the name shows that the closing
// quote, not white space, ends a quoted name.
TEST(VnPackageC, XmlApostrophesReadAsDoubleQuotes) {
    Tree a(vn_package_xml_expand("<scalar name='n x'>v</scalar>"));
    Tree b(vn_package_xml_expand("<scalar name=\"n x\">v</scalar>"));
    EXPECT_EQ(text(vn_package_get_name(a.node)), "n x");
    EXPECT_EQ(text(vn_package_compact(a.node)), text(vn_package_compact(b.node)));
}

TEST(VnPackageC, XmlUnknownElementDropsEnclosingContainersBelowTheRoot) {
    Tree t(
        vn_package_xml_expand("<hash name=\"root\">\n"
                              "\t<scalar name=\"kept\">1</scalar>\n"
                              "\t<hash name=\"outer\">\n"
                              "\t\t<array name=\"inner\">\n"
                              "\t\t\t<bogus>x</bogus>\n"
                              "\t\t</array>\n"
                              "\t</hash>\n"
                              "\t<scalar name=\"after\">2</scalar>\n"
                              "</hash>\n"));
    ASSERT_NE(t.node, nullptr);
    // The scalar closed before the bad element stays. The inner and outer containers around it are
    // lost, and so is the scalar that follows them.
    EXPECT_EQ(text(vn_package_compact(t.node)), "(root=(kept=1))");
}

// Broken XML is not reported as null: each of these inputs still yields a root node, which the
// caller has to destroy.
TEST(VnPackageC, XmlMalformedInputGivesTheRootRead) {
    const char* inputs[] = {"junk",
                            "</hash>",
                            "<scalar",
                            "<scalar name>x",
                            "<hash><scalar>1",
                            "<array name=\"a",
                            "<",
                            "<scalar name = 'x"};
    for (const char* in : inputs) {
        Tree t(vn_package_xml_expand(in));
        EXPECT_NE(t.node, nullptr) << in;
        // Writing the partial tree walks it, so a node left half built would show up here.
        EXPECT_NE(vn_package_compact(t.node), nullptr);
    }
}

TEST(VnPackageC, XmlRoundTripOfATree) {
    // The third child of c is a nameless container with named children, so the XML has to carry a
    // hash without a name. The texts avoid special bytes, because the XML reader keeps the
    // writer's backslashes.
    Tree t(vn_package_expand("(a=(b=1)(c=(=x)(=y)(=(d=2)(e=3))))"));
    const std::string xml = vn_package_xml_compact(t.node);
    Tree back(vn_package_xml_expand(xml.c_str()));
    EXPECT_EQ(text(vn_package_compact(back.node)), "(a=(b=1)(c=(=x)(=y)(=(d=2)(e=3))))");
}

TEST(VnPackageC, DeepNestingStopsAtTheDepthLimit) {
    // Must stay well above kMaxDepth, otherwise the first check would not reach the limit.
    const int levels = 200000;
    std::string deep;
    for (int i = 0; i < levels; ++i) {
        deep += "(=";
    }
    Tree t(vn_package_expand(deep.c_str()));
    int depth = 0;
    // Follows the first child of each node and ends when index 0 is out of range and gives null.
    // The root counts as level 1.
    for (_vn_package_pack* n = t.node; n; n = vn_package_list_get(n, 0)) {
        ++depth;
    }
    EXPECT_EQ(depth, vnpackage::kMaxDepth);

    // Up to the limit nothing is lost.
    std::string ok;
    for (int i = 0; i < vnpackage::kMaxDepth; ++i) {
        ok += "(=";
    }
    // Adds one closing bracket per level, so the text is balanced and must come back unchanged;
    // with a limit of 2 it would be "(=(=))".
    ok += std::string(vnpackage::kMaxDepth, ')');
    Tree full(vn_package_expand(ok.c_str()));
    EXPECT_EQ(text(vn_package_compact(full.node)), ok);

    std::string xml;
    for (int i = 0; i < levels; ++i) {
        xml += "<array>";
    }
    // For XML the test asks only that such unclosed input still yields a root, not how many levels
    // are kept.
    Tree x(vn_package_xml_expand(xml.c_str()));
    EXPECT_NE(x.node, nullptr);
}

TEST(VnPackageC, ArchiveAndRecoverUseTheCompactText) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.file("package.txt");
    Tree t(vn_package_expand("(a=(b=1))"));
    // Archiving returns 1 on success and 0 when the file cannot be written, as with the missing
    // directory further down.
    ASSERT_EQ(vn_package_archive(t.node, path.c_str()), 1);
    Tree back(vn_package_recover(path.c_str()));
    ASSERT_NE(back.node, nullptr);
    EXPECT_EQ(text(vn_package_compact(back.node)), "(a=(b=1))");
    std::remove(path.c_str());
    EXPECT_EQ(vn_package_recover(path.c_str()), nullptr);
    EXPECT_EQ(vn_package_archive(t.node, dir.file("no/such/dir/x").c_str()), 0);
    // Opening with "wb" and closing at once leaves an empty file. Recovering it gives null, the
    // same result as for a file that does not exist.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fclose(f);
    EXPECT_EQ(vn_package_recover(path.c_str()), nullptr);
    std::remove(path.c_str());
}

// Two threads write different names at the same time. If they shared one result buffer, a thread
// could read the other's text, for example "(second=)" instead of "(first=)".
TEST(VnPackageC, ThreadsKeepTheirOwnCompactText) {
    auto work = [](const std::string& name, bool* ok) {
        Tree t(vn_package_new());
        vn_package_set_name(t.node, name.c_str());
        const std::string expected = "(" + name + "=)";
        for (int i = 0; i < 2000; ++i) {
            const char* out = vn_package_compact(t.node);
            Tree other(vn_package_expand("(x=(y=z))"));
            // Compared before the compact call on the other tree, so the check does not rely on
            // the pointer staying valid across a later call in the same thread.
            if (expected != out) {
                *ok = false;
            }
            vn_package_compact(other.node);
        }
    };
    // Each thread writes only its own flag, and the flags are read after both joins, so no lock is
    // needed.
    bool ok1 = true;
    bool ok2 = true;
    std::thread a(work, "first", &ok1);
    std::thread b(work, "second", &ok2);
    a.join();
    b.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

}  // namespace
