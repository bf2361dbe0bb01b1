/*
 * Checks the reader of configuration files with sections, from cutting text into tokens, through
 * building sections and their parents, to resolving references such as $s.a in values. Most tests
 * parse a short text and compare the options of a section as ordered pairs. Others check the
 * limits that stop endless references and huge header ranges, and who owns the sections after an
 * export or a release.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ConfigTempDir.h"
#include "ConfigTestUtil.h"
#include "config/VnConfigFile.h"

using vntest::items;
using V = std::vector<std::string>;
using KV = std::vector<std::pair<std::string, std::string>>;

namespace {

// A missing section gives one "<no section>" pair, so it cannot be mistaken for a section without
// options. The pairs follow the order of labels(), which the tests compare too.
KV options(const VnConfigFile& file, const char* section) {
    KV out;
    const VnConfig* c = file.config(VnString(section));
    if (!c) {
        out.emplace_back("<no section>", section);
        return out;
    }
    VnStringList keys;
    c->labels(keys);
    for (const std::string& k : items(keys)) {
        out.emplace_back(k, c->option(VnString(k)).str());
    }
    return out;
}

V sections(const VnConfigFile& file) {
    VnStringList list;
    file.keys(list);
    V names = items(list);
    // Sorted so that the tests do not depend on the order in which keys() lists the sections.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(VnConfigFileLexer, Tokens) {
    // A braced value becomes one token without its outer braces, while quotes stay as tokens
    // around their text. A quote left open is closed at the line end, and that newline gives no
    // token of its own. Control bytes and bytes beyond ASCII vanish, so v\xe9w\x01z is read as
    // vwz. Comma, dot and apostrophe are ordinary characters of a word.
    struct {
        std::string text;
        V tokens;
    } cases[] = {
        {"a = b c", {"a", "=", "b", "c"}},
        {"[x] : base # note\nk=v", {"[", "x", "]", ":", "base", "\n", "k", "=", "v"}},
        {"k = {a b\\}c}", {"k", "=", "a b}c"}},
        {"k = \"a \\\"b\\\\ \\n\"", {"k", "=", "\"", "a \"b\\ \\n", "\""}},
        {"k = \"open\nnext", {"k", "=", "\"", "open", "\"", "next"}},
        {"a,b.c'd", {"a,b.c'd"}},
        {"x\\y", {"x", "\\", "y"}},
        {"k = v\xe9w\x01z", {"k", "=", "vwz"}},
        {"#only", {}},
        {"\r\n", {"\r", "\n"}},
    };
    for (const auto& c : cases) {
        VnStringList list;
        VnConfigFile::tokenize(VnString(c.text), list);
        EXPECT_EQ(items(list), c.tokens) << c.text;
    }
    VnStringList value;
    // Inside a value blanks matter, so runs of them become tokens here. The signs $ . { } and the
    // backslash stand alone, and a newline does not split a token.
    VnConfigFile::stringtokenize(VnString("a  $b.c${d}\\e\nf \t"), value);
    EXPECT_EQ(items(value),
              (V{"a", "  ", "$", "b", ".", "c", "$", "{", "d", "}", "\\", "e\nf", " \t"}));
}

TEST(VnConfigFileParse, SectionsAndDefaults) {
    VnConfigFile f;
    // Options ahead of the first header go into a section called "default". It exists only if
    // there are such options, as the next case shows.
    f.parse(VnString("a = 1\n[x]\nb = 2\n"));
    EXPECT_EQ(options(f, "default"), (KV{{"a", "1"}}));
    EXPECT_EQ(options(f, "x"), (KV{{"b", "2"}}));

    VnConfigFile two;
    // A header with several names gives each section its own entry with the same options.
    two.parse(VnString("[x,y]\nk = v"));
    EXPECT_EQ(options(two, "x"), (KV{{"k", "v"}}));
    EXPECT_EQ(options(two, "y"), (KV{{"k", "v"}}));
    EXPECT_EQ(two.config(VnString("default")), nullptr);

    VnConfigFile range;
    range.parse(VnString("[node[1-3]]\nk = v"));
    EXPECT_EQ(sections(range), (V{"node1", "node2", "node3"}));

    VnConfigFile direct;
    // Options without a header now go under this name and not under "default".
    direct.default_section_name(VnString("direct"));
    direct.parse(VnString("/a = /b\n"));
    EXPECT_EQ(options(direct, "direct"), (KV{{"/a", "/b"}}));

    VnConfigFile none;
    // A header without a name makes no section, and the option below it is dropped.
    none.parse(VnString("[]\nk = v\n[z]\nm = 1"));
    EXPECT_EQ(sections(none), (V{"z"}));
}

TEST(VnConfigFileParse, Values) {
    VnConfigFile f;
    // Blanks outside quotes and braces only separate tokens, and the tokens are joined without
    // them: a b c becomes "abc" and {x y}z becomes "x yz".
    f.parse(
        VnString("k = a b c\nq = \"a b c\"\ne =\nm = 1\nh = host:4000\nb = {x y}z\n"
                 "\"quoted key\" = 5"));
    EXPECT_EQ(options(f, "default"), (KV{{"k", "abc"},
                                         {"q", "a b c"},
                                         {"e", ""},
                                         {"m", "1"},
                                         {"h", "host:4000"},
                                         {"b", "x yz"},
                                         {"quoted key", "5"}}));

    VnConfigFile stop;
    // A line without an equals sign ends the parse. What was read before it stays and b is never
    // reached.
    stop.parse(VnString("a = 1\nlonely\nb = 2"));
    EXPECT_EQ(options(stop, "default"), (KV{{"a", "1"}}));

    VnConfigFile tail;
    // Text after a closing quote ends the parse as well, but k has its value by then.
    tail.parse(VnString("k = \"quoted\" tail\nm = 1"));
    EXPECT_EQ(options(tail, "default"), (KV{{"k", "quoted"}}));

    VnConfigFile last;
    // An option cut off by the end of the text is not stored, whereas "e =" with a newline after
    // it above gives an empty value.
    last.parse(VnString("a = 1\nb ="));
    EXPECT_EQ(options(last, "default"), (KV{{"a", "1"}}));
}

TEST(VnConfigFileParse, ParentsAndMissingParentWarning) {
    VnConfigFile f;
    // The node takes port from its parent, and its own host replaces the inherited "none".
    f.parse(VnString("[base]\nport = 4000\nhost = none\n[node] : base\nhost = n1\n"));
    EXPECT_EQ(options(f, "node"), (KV{{"port", "4000"}, {"host", "n1"}}));

    testing::internal::CaptureStderr();
    VnConfigFile missing;
    // An unknown parent costs a warning only, and the parents after it are still used.
    missing.parse(VnString("[a]\nx = 1\n[node] : nobody a\n"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "WARNING: node missing parent nobody... skipping.\n");
    EXPECT_EQ(options(missing, "node"), (KV{{"x", "1"}}));

    VnConfigFile later;
    // With several parents the later one wins, so k is 2.
    later.parse(VnString("[p]\nk = 1\n[q]\nk = 2\n[c] : p q\n"));
    EXPECT_EQ(options(later, "c"), (KV{{"k", "2"}}));
}

TEST(VnConfigFileParse, LowerCaseNames) {
    vntest::TempDir dir;
    const std::string path = dir.write("cb.conf", "[Render] : BASE\nlanguage = Python\n");
    // The flag lowers the section name, but the value "Python" keeps its capital.
    VnConfigFile lower(VnString{path}, true);
    EXPECT_EQ(sections(lower), (V{"render"}));
    EXPECT_EQ(options(lower, "render"), (KV{{"language", "Python"}}));
    VnConfigFile kept(VnString{path}, false);
    EXPECT_EQ(sections(kept), (V{"Render"}));

    // A file that cannot be found leaves an object without sections.
    VnConfigFile nofile(VnString(dir.file("missing.conf")), true);
    EXPECT_EQ(sections(nofile), V{});
}

TEST(VnConfigFileResolve, References) {
    // $a reads the same section, $s.a a named one, and an underscore in place of a key gives the
    // section name. An absent key gives nothing but the text after it stays, hence ".tail". A key
    // may be used before the line that defines it, as g does with later. A lone $ or backslash is
    // dropped.
    VnConfigFile f;
    f.parse(VnString(
        "[s]\na = x\nb = \"${a}y\"\nbb = ${a}y\nc = $s.a\nd = $s._\ne = $_\nf = $nope.tail\n"
        "g = $a$later\nlater = L\nh = cost$\ni = $\\x\n"));
    EXPECT_EQ(options(f, "s"), (KV{{"a", "x"},
                                   {"b", "xy"},
                                   // Unquoted, the lexer takes {a} for a braced
                                   // value: the text read is "$ay", an absent key.
                                   {"bb", ""},
                                   {"c", "x"},
                                   {"d", "s"},
                                   {"e", "s"},
                                   {"f", ".tail"},
                                   {"g", "xL"},
                                   {"later", "L"},
                                   {"h", "cost"},
                                   {"i", "x"}}));
}

TEST(VnConfigFileResolve, SelfPointsAtTheWritingSection) {
    VnConfigFile f;
    f.parse(
        VnString("[base]\nport = 1\nurl = $self.port\nplain = $port\n"
                 "[child] : base\nport = 2\n"));
    // $self written in the parent keeps naming the parent; a plain reference
    // reads the child's own option.
    EXPECT_EQ(options(f, "child"), (KV{{"port", "2"}, {"url", "1"}, {"plain", "2"}}));
    EXPECT_EQ(options(f, "base"), (KV{{"port", "1"}, {"url", "1"}, {"plain", "1"}}));
    // Both $self and ${this} are replaced by the section name, while the plain word self is left
    // alone.
    EXPECT_EQ(f._localvalue(VnString("render"), VnString("$self.port ${this}x self")).str(),
              "$render.port ${render}x self");
}

TEST(VnConfigFileResolve, CyclesEndBounded) {
    VnConfigFile f;
    f.parse(VnString("[s]\nx = $self.x!\ny = $s.z$s.z\nz = $s.y$s.y\n"));
    const VnConfig* s = f.config(VnString("s"));
    ASSERT_NE(s, nullptr);
    // Each level of reference adds one "!", so the length shows how deep the resolving went.
    EXPECT_LE(s->option(VnString("x")).length(), VnConfigFile::maxReferenceDepth + 2);
    // Here y and z name each other twice, so the work doubles with each level, and the size of the
    // value is bounded too.
    EXPECT_LE(s->option(VnString("y")).length(), VnConfigFile::maxValueBytes + 64);

    // Eight self references per level would be 8^16 steps without the
    // overall budget.
    VnConfigFile wide;
    wide.parse(VnString("[s]\nz = $s.z$s.z$s.z$s.z$s.z$s.z$s.z$s.za\n"));
    ASSERT_NE(wide.config(VnString("s")), nullptr);
    EXPECT_LE(wide.config(VnString("s"))->option(VnString("z")).length(),
              VnConfigFile::maxResolveSteps);
}

TEST(VnConfigFileOwnership, ExportAndRelease) {
    VnConfigFile f;
    f.parse(VnString("[a]\nk = 1\n[b]\nk = 2"));
    // The exported hash belongs to the caller. Deleting it must leave the sections of the file
    // usable, which the lines below rely on.
    VnConfigHash* copy = f.export_hash();
    ASSERT_NE(copy->get(VnString("a")), nullptr);
    EXPECT_STREQ(copy->get(VnString("b"))->option(VnString("k")).value(), "2");
    delete copy;

    // Both pointers must be fetched before release(), because afterwards the file no longer finds
    // its sections. They then belong to the test, which deletes them.
    VnConfig* a = f.config(VnString("a"));
    VnConfig* b = f.config(VnString("b"));
    f.release();
    EXPECT_EQ(f.config(VnString("a")), nullptr);
    EXPECT_STREQ(a->option(VnString("k")).value(), "1");
    delete a;
    delete b;
    EXPECT_EQ(f.type(), 80);
}

TEST(VnConfigFileOwnership, Display) {
    VnConfigFile f;
    f.parse(VnString("[a]\nk = 1\nm = x y"));
    testing::internal::CaptureStdout();
    f.display();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[a]\nk = '1'\nm = 'xy'\n");
}

TEST(VnConfigFileParse, HugeHeaderRangeIsCapped) {
    testing::internal::CaptureStderr();
    VnConfigFile f;
    // The range asks for 50000 sections. The header is cut to the limit with a warning and not
    // refused.
    f.parse(VnString("[n[1-50000]]\nk = v\n"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("names more than 10000 sections"), std::string::npos) << err;
    VnStringList names;
    f.keys(names);
    EXPECT_EQ(names.length(), VnConfigFile::maxSectionsPerHeader);
}
