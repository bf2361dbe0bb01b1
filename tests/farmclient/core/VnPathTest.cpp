/*
 * Exercises the sorting of paths into types and the text operations on them, mostly through tables
 * of input and expected result. The types run from 0 to 4 for unknown, unc, dos, unix and nfs, and
 * strip takes the same numbers to choose its separator. Calling root changes the path itself and
 * its type, while strip and translate return a new text and leave the path alone. Translation
 * depends on both parts of a VnPathMap: the key list sets the order and the table supplies the
 * replacements.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/VnPath.h"
#include "core/VnPathMap.h"
#include "core/VnStringList.h"

namespace {

struct AnalyseCase {
    std::string text;
    int type;
    bool full;
};

class PathAnalyse : public testing::TestWithParam<AnalyseCase> {};

// The static analyse and the type stored by the constructor must agree for each row.
TEST_P(PathAnalyse, TypeAndFullness) {
    const AnalyseCase& c = GetParam();
    EXPECT_EQ(VnPath::analyse(VnString(c.text.c_str())), c.type) << c.text;
    VnPath p{VnString(c.text.c_str())};
    EXPECT_EQ(p.pathtype(), c.type) << c.text;
    EXPECT_EQ(p.isFullPath(), c.full) << c.text;
}

// The rows sit on the borders between types. "C:" alone is unknown, and "C:x\y" is dos but not
// full because no slash follows the colon. "host:/export" is nfs, while "host:export" lacks the
// slash and "dir/a:b" has one before the colon. Two backslashes with nothing after them are dos,
// not unc.
INSTANTIATE_TEST_SUITE_P(
    Table, PathAnalyse,
    testing::Values(AnalyseCase{"", 0, false}, AnalyseCase{"C:/x", 2, true},
                    AnalyseCase{"C:", 0, false}, AnalyseCase{"C:x\\y", 2, false},
                    AnalyseCase{"\\\\srv\\share", 1, true}, AnalyseCase{"/a", 3, true},
                    AnalyseCase{"host:/export", 4, true}, AnalyseCase{"dir/a:b", 0, false},
                    AnalyseCase{"file", 0, false}, AnalyseCase{"C:\\x", 2, true},
                    AnalyseCase{"\\\\", 2, false}, AnalyseCase{"a\\b", 2, false},
                    AnalyseCase{"/", 3, true}, AnalyseCase{"host:export", 0, false}));

TEST(VnPath, TypeStrings) {
    const char* names[] = {"unknown", "unc", "dos", "unix", "nfs"};
    const char* samples[] = {"file", "\\\\s\\x", "C:/x", "/x", "nas:/x"};
    // The index is the type number itself, so the order of both arrays must follow it.
    for (int t = 0; t < 5; ++t) {
        // Braces are needed: with round brackets this line would declare a function taking an
        // array parameter named samples.
        VnPath p{VnString(samples[t])};
        EXPECT_EQ(p.pathtype(), t);
        EXPECT_STREQ(p.pathtypestring().value(), names[t]);
    }
}

TEST(VnPath, Root) {
    struct Case {
        const char* dir;
        const char* path;
        const char* result;
        int type;
    } cases[] = {
        {"/jobs", "scene/a.ma", "/jobs/scene/a.ma", 3},
        {"/jobs/", "scene/a.ma", "/jobs/scene/a.ma", 3},
        {"/jobs", "/abs/a.ma", "/abs/a.ma", 3},
        {"C:/jobs", "scene", "C:/jobs/scene", 2},
        {"/jobs", "C:/x", "C:/x", 2},
    };
    for (const Case& c : cases) {
        VnPath p{VnString(c.path)};
        // Puts the directory in front unless the path is already full, adding a slash only where
        // one is missing. The type is worked out again: "scene" is unknown, but "C:/jobs/scene" is
        // dos.
        p.root(VnString(c.dir));
        EXPECT_STREQ(p.value().value(), c.result) << c.dir << " + " << c.path;
        EXPECT_EQ(p.pathtype(), c.type) << c.result;
    }
}

// Removes the last n components and leaves one slash at the end: "/a/b/c" with 2 gives "/a/". A
// trailing slash is not a component of its own. When nothing is left the result is "/", even for a
// relative name or the largest int. Backslashes do not separate here, so "a\b\c" is a single
// component.
TEST(VnPath, Chomp) {
    struct Case {
        const char* text;
        int n;
        const char* result;
    } cases[] = {
        {"/a/b/c", 1, "/a/b/"}, {"/a/b/c/", 1, "/a/b/"},   {"/a/b/c", 2, "/a/"},
        {"/a", 1, "/"},         {"file", 1, "/"},          {"", 1, "/"},
        {"a//b//", 1, "a/"},    {"/a/b", 2147483647, "/"}, {"a\\b\\c", 1, "/"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(VnPath::chomp(VnString(c.text), c.n).value(), c.result)
            << c.text << ", " << c.n;
    }
    // Without a count, one component is removed.
    EXPECT_STREQ(VnPath::chomp(VnString("/opt/vn/bin/vnui")).value(), "/opt/vn/bin/");
}

TEST(VnPath, SplitDropsEmptyComponents) {
    VnStringList out;
    // Both kinds of slash separate components, unlike in chomp, and runs of them leave no empty
    // entries.
    VnPath::split(VnString("//a\\b//c\\"), out);
    ASSERT_EQ(out.length(), 3);
    EXPECT_STREQ(out.get(0)->value(), "a");
    EXPECT_STREQ(out.get(1)->value(), "b");
    EXPECT_STREQ(out.get(2)->value(), "c");
    VnPath::split(VnString("///"), out);
    EXPECT_EQ(out.length(), 3);  // appends, nothing more
}

// Counts equal components position by position, without stopping at the first difference: "/x/b"
// against "/a/b/c" gives 1 for the b. A first path longer than the second gives 0, even if it
// starts the same. Case matters, and both slash kinds separate.
TEST(VnPath, Match) {
    struct Case {
        const char* a;
        const char* b;
        int count;
    } cases[] = {
        {"/a/x", "/a/b/c", 1}, {"/x/b", "/a/b/c", 1}, {"/a/b/c", "/a/b", 0},  {"", "/a", 0},
        {"/a", "", 0},         {"/A/b", "/a/b", 1},   {"C:\\a", "C:/a/b", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VnPath::match(VnString(c.a), VnString(c.b)), c.count) << c.a << " vs " << c.b;
    }
}

// Cuts the leading components and joins the rest with the separator of the given type: a backslash
// for 1 and 2, a slash for 0, 3 and 4.
TEST(VnPath, Strip) {
    VnPath p{VnString("/a/b/c")};
    EXPECT_STREQ(p.strip(VnString("/a"), 3).value(), "/b/c");
    EXPECT_STREQ(p.strip(VnString("/a"), 2).value(), "\\b\\c");
    EXPECT_STREQ(p.strip(VnString("/a"), 1).value(), "\\b\\c");
    EXPECT_STREQ(p.strip(VnString("/a"), 0).value(), "/b/c");
    EXPECT_STREQ(p.strip(VnString("/a"), 4).value(), "/b/c");
    // A number outside the five types gives no separator, so b and c run together.
    EXPECT_STREQ(p.strip(VnString("/a"), 9).value(), "bc");
    EXPECT_STREQ(p.strip(VnString("/z"), 3).value(), "/a/b/c");  // no match: unchanged
    // When the whole path matches, nothing is left, not even a slash.
    EXPECT_STREQ(p.strip(VnString("/a/b/c"), 3).value(), "");
}

TEST(VnPath, Normalize) {
    EXPECT_STREQ(VnPath::normalize(VnString("C:\\a\\b/c")).value(), "C:/a/b/c");
    EXPECT_STREQ(VnPath::normalize(VnString("")).value(), "");
}

TEST(VnPath, TranslateReplacesEveryOccurrenceInKeyOrder) {
    VnPathMap map;
    map.addToDirectMap(VnString("/shows"), VnString("S:/shows"));
    VnPath p{VnString("/shows/x/shows/y")};
    // Plain text replacement, not limited to the start: the second "/shows" directly after x is
    // replaced too, and no separator is added.
    EXPECT_STREQ(p.translate(map).value(), "S:/shows/xS:/shows/y");
    EXPECT_STREQ(p.value().value(), "/shows/x/shows/y");  // the path is unchanged

    // Each key works on the output of the keys before it.
    VnPathMap chain;
    // The order of adding matters: "/a/x" first becomes "/b/x", which the second key turns into
    // "/c/x". With the keys added the other way round it would stop at "/b/x".
    chain.addToDirectMap(VnString("/a"), VnString("/b"));
    chain.addToDirectMap(VnString("/b"), VnString("/c"));
    EXPECT_STREQ(VnPath(VnString("/a/x")).translate(chain).value(), "/c/x");

    // Case-sensitive, and an empty map or key changes nothing.
    VnPathMap upper;
    upper.addToDirectMap(VnString("/SHOWS"), VnString("X:"));
    // An empty key must be skipped, as it would otherwise match at every position.
    upper.addToDirectMap(VnString(""), VnString("junk"));
    EXPECT_STREQ(p.translate(upper).value(), "/shows/x/shows/y");
    VnPathMap empty;
    EXPECT_STREQ(p.translate(empty).value(), "/shows/x/shows/y");
}

TEST(VnPath, TranslateSkipsKeysMissingFromTable) {
    VnPathMap map;
    // Filling only the key list makes the two parts disagree, which addToDirectMap does not do.
    // The listed "/a" is passed over, and "/x" is still replaced, giving "/a/y".
    map.directmap_keys().push(new VnString("/a"));  // listed but without a value
    map.addToDirectMap(VnString("/x"), VnString("/y"));
    EXPECT_STREQ(VnPath(VnString("/a/x")).translate(map).value(), "/a/y");
}

}  // namespace
