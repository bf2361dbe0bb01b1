/*
 * Checks a single section of options: reading it from text or a file, writing it as text or into a
 * template, and packing it as binary or XML. The order of the keys is part of the result, so the
 * helpers return ordered pairs and the tests compare them as such. Round trips feed a section's
 * own output to a second object. The rest covers copying, inheriting and removing options, and
 * input that is far from well formed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ConfigTempDir.h"
#include "ConfigTestUtil.h"
#include "WireBytes.h"
#include "config/VnConfig.h"
#include "core/VnContentRegistry.h"

using vntest::items;
using V = std::vector<std::string>;
using KV = std::vector<std::pair<std::string, std::string>>;

namespace {

KV options(const VnConfig& c) {
    KV out;
    VnStringList keys;
    c.labels(keys);
    for (const std::string& k : items(keys)) {
        out.emplace_back(k, c.option(VnString(k)).str());
    }
    return out;
}

// Starts from a fresh section for each text, since a second parse would add to the options of the
// first.
KV parsed(const std::string& text) {
    VnConfig c;
    c.parse(VnString(text));
    return options(c);
}

}  // namespace

// An unquoted value ends at the first blank, so "hello world" gives "hello", while quotes and
// braces keep blanks. What follows a closing quote on the line is skipped. Blanks inside a key are
// dropped, so "max cpus" becomes "maxcpus". Headers are passed over without opening a section, so
// the later port wins.
TEST(VnConfigParse, LineRules) {
    // An equals sign at the very end of the text stores nothing, but with a blank or newline after
    // it the value is empty. An open quote ends with its line, an open brace runs to the end of
    // the text, and an open header swallows all that follows. Braces nest, so the inner pair of
    // {two} is kept. Carriage returns vanish even inside quotes and braces. A byte beyond ASCII
    // ends an unquoted value but stays in a quoted one.
    const std::vector<std::pair<std::string, KV>> cases = {
        {"", {}},
        {"# only a comment\n#another", {}},
        {"key =\nnext = 1", {{"key", ""}, {"next", "1"}}},
        {"key = ", {{"key", ""}}},
        {"key =", {}},
        {"key\nother = 2", {{"other", "2"}}},
        {"a = 1\na = 2", {{"a", "2"}}},
        {"max cpus = 4", {{"maxcpus", "4"}}},
        {"key = 'a b' tail\nk2 = 1", {{"key", "a b"}, {"k2", "1"}}},
        {"key = \"a b\" tail", {{"key", "a b"}}},
        {"key = 'a # b'", {{"key", "a # b"}}},
        {"key = x # note", {{"key", "x"}}},
        {"key = {one\n{two}\n}", {{"key", "one\n{two}\n"}}},
        {"key = \"abc\nnext = 1", {{"key", "abc"}, {"next", "1"}}},
        {"key = {never closed\nx = 1", {{"key", "never closed\nx = 1"}}},
        {"[never closed\nx = 1", {}},
        {"[main] key = v", {{"key", "v"}}},
        {"[a]\nport = 1\n[b]\nport = 2", {{"port", "2"}}},
        {"a = 1\r\nb = 'x\ry'\r\nc = {p\r\nq}\r\n", {{"a", "1"}, {"b", "xy"}, {"c", "p\nq"}}},
        {"a = ab\xe9"
         "cd tail\nb = 'x\xe9'",
         {{"a", "ab"}, {"b", "x\xe9"}}},
        {"foo # bar = baz", {}},
        {"key = a=b", {{"key", "a=b"}}},
        {"key = hello world", {{"key", "hello"}}},
        {"= v", {{"", "v"}}},
        {"  \t k = v  ", {{"k", "v"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parsed(c.first), c.second) << "text: [" << c.first << "]";
    }
}

TEST(VnConfigParse, SecondParseAddsAndOverrides) {
    VnConfig c;
    EXPECT_FALSE(c.valid());
    EXPECT_TRUE(c.parse(VnString("a = 1\nb = 2")));
    EXPECT_TRUE(c.valid());
    // Despite its name, revert() clears nothing: a stays, b changes in its place and c is added at
    // the end.
    c.revert(VnString("b = 3\nc = 4"));
    EXPECT_EQ(options(c), (KV{{"a", "1"}, {"b", "3"}, {"c", "4"}}));
    // A missing option reads as an empty text, so exists() is needed to tell it from an empty one.
    EXPECT_STREQ(c.option(VnString("missing")).value(), "");
}

TEST(VnConfigParse, CursorOperations) {
    VnConfig c;
    c.parse(VnString("ab"));
    EXPECT_TRUE(c.eof());  // the parse ran to the end
    VnConfig fresh;
    // Without any text the cursor is already at the end, and reading gives 0.
    EXPECT_TRUE(fresh.eof());
    EXPECT_EQ(fresh.get(), 0);
    EXPECT_EQ(fresh.peek(), 0);
}

TEST(VnConfigFile, LoadReportsUnreadableFiles) {
    vntest::TempDir dir;
    const std::string path = dir.write("vn.conf", "# farm\nsupervisor_host = a,b\n");
    VnConfig c(VnString{path});
    EXPECT_TRUE(c.valid());
    // A comma does not end an unquoted value, so the host list stays whole.
    EXPECT_STREQ(c.option(VnString("supervisor_host")).value(), "a,b");

    // A file that is empty but readable counts as valid, unlike a missing one.
    VnConfig empty(VnString(dir.write("empty.conf", "")));
    EXPECT_TRUE(empty.valid());
    EXPECT_EQ(empty.count(), 0);

    // A missing file leaves the options that were there.
    c.load(VnString(dir.file("missing.conf")));
    // valid() speaks of the last load and not of the options, which are still there.
    EXPECT_FALSE(c.valid());
    EXPECT_STREQ(c.option(VnString("supervisor_host")).value(), "a,b");

    // Larger than one read block.
    std::string big;
    // Ten lines of 14 bytes, 90 of 16 and 400 of 18 make 8780 bytes. Checking the last key shows
    // that the reading went on to the end.
    for (int i = 0; i < 500; ++i) {
        big += "key" + std::to_string(i) + " = value" + std::to_string(i) + "\n";
    }
    VnConfig large(VnString(dir.write("big.conf", big)));
    EXPECT_EQ(large.count(), 500);
    EXPECT_STREQ(large.option(VnString("key499")).value(), "value499");
}

TEST(VnConfigWrite, ConvertChoosesTheForm) {
    VnConfig c;
    c.option(VnString("plain"), VnString("v"));
    c.option(VnString("blank"), VnString("a b"));
    c.option(VnString("lines"), VnString("one\ntwo"));
    c.option(VnString("empty"), VnString(""));
    // A blank calls for quotes and a newline for braces. The empty value keeps the blank after its
    // equals sign and a newline, so it is read back as empty and not lost.
    EXPECT_EQ(c.convert().str(), "plain = v\nblank = \"a b\"\nlines = {one\ntwo}\nempty = \n");

    VnConfig back;
    back.parse(c.convert());
    EXPECT_EQ(options(back), options(c));

    // Nothing is escaped, so some values do not survive.
    VnConfig odd;
    // The inner quote ends the value early when read back, and the # in the second value starts a
    // comment.
    odd.option(VnString("q"), VnString("say \"hi there\""));
    odd.option(VnString("h"), VnString("a#b"));
    VnConfig oddback;
    oddback.parse(odd.convert());
    EXPECT_NE(oddback.option(VnString("q")).str(), "say \"hi there\"");
    EXPECT_NE(oddback.option(VnString("h")).str(), "a#b");
}

TEST(VnConfigWrite, TemplateKeepsLayout) {
    VnConfig c;
    c.option(VnString("port"), VnString("4000"));
    c.option(VnString("host"), VnString("farm one"));
    c.option(VnString("extra"), VnString("x"));
    const std::string templ =
        "# Farm settings\n"
        "\n"
        "# port = 50001\n"
        "host = old\n"
        "host = older\n"
        "gone = 1\n"
        "# unknown = 2\n"
        "# a.b = 3\n"
        "BIG = 4\n"
        "# these are not included in the template\n"
        "block = {\n"
        "  multi\n"
        "}\n";
    // A commented line whose key has a value is brought to life, as port is. A second line for the
    // same key is dropped, and a key the section lacks is commented out. A block gets one # before
    // its first line only. Lines like "a.b" and "BIG" are not taken for options and stay. The
    // marker moves to the end, ahead of the options that the template did not name.
    const std::string out = c.usetemplate(VnString(templ)).str();
    EXPECT_EQ(out,
              "# Farm settings\n"
              "\n"
              "port = 4000\n"
              "host = \"farm one\"\n"
              "#gone = 1\n"
              "# unknown = 2\n"
              "# a.b = 3\n"
              "BIG = 4\n"
              "#block = {\n  multi\n}\n"
              "# these are not included in the template\n"
              "extra = x\n"
              "\n");
    // Run again on its own output: every option stays in place and only the
    // marker goes.
    const std::string again = c.usetemplate(VnString(out)).str();
    // The first run put extra into the text, so nothing is left over and no marker is written. A
    // line commented out before does not get a second #.
    EXPECT_EQ(again,
              "# Farm settings\n"
              "\n"
              "port = 4000\n"
              "host = \"farm one\"\n"
              "#gone = 1\n"
              "# unknown = 2\n"
              "# a.b = 3\n"
              "BIG = 4\n"
              "#block = {\n  multi\n}\n"
              "extra = x\n"
              "\n");
}

TEST(VnConfigWrite, TemplateOfMissingFileListsEverything) {
    vntest::TempDir dir;
    VnConfig c;
    c.option(VnString("a"), VnString("1"));
    c.option(VnString("b"), VnString("2"));
    // A missing template counts as an empty one, so all options end up below the marker.
    EXPECT_EQ(c.loadtemplate(VnString(dir.file("none.conf"))).str(),
              "# these are not included in the template\na = 1\nb = 2\n\n");
    const std::string path = dir.write("t.conf", "a = 0\n");
    EXPECT_EQ(c.loadtemplate(VnString(path)).str(),
              "a = 1\n# these are not included in the template\nb = 2\n\n");
    // A section without options comments out the template line and adds no marker.
    EXPECT_EQ(VnConfig().loadtemplate(VnString(path)).str(), "#a = 0\n");
}

TEST(VnConfigOptions, InheritMatchRemove) {
    VnConfig base;
    base.parse(VnString("a = 1\nb = 2"));
    VnConfig child;
    child.parse(VnString("b = 9\nc = 3"));
    // The values of the base win: b turns from 9 into 2 but keeps its place, and the new key a
    // goes to the end.
    child.inherit(base);
    EXPECT_EQ(options(child), (KV{{"b", "2"}, {"c", "3"}, {"a", "1"}}));
    // The question is whether the section holds all options of the argument with equal values. The
    // base lacks c, so the reverse fails, and an empty argument always matches.
    EXPECT_TRUE(child.matchsubset(base));
    EXPECT_FALSE(base.matchsubset(child));
    EXPECT_TRUE(base.matchsubset(VnConfig()));

    EXPECT_FALSE(child.remove(VnString("zz")));
    EXPECT_FALSE(VnConfig().remove(VnString("a")));
    EXPECT_TRUE(child.remove(VnString("c")));
    EXPECT_FALSE(child.exists(VnString("c")));
    EXPECT_EQ(options(child), (KV{{"b", "2"}, {"a", "1"}}));
    // A removed key that is set again goes to the end. Since c was last before as well, the check
    // is that it appears exactly once.
    child.option(VnString("c"), VnString("new"));
    EXPECT_EQ(options(child), (KV{{"b", "2"}, {"a", "1"}, {"c", "new"}}));

    // This list belongs to the caller, who must delete it. labels() below fills a list of the
    // caller's instead and first empties it, so "stale" is gone.
    VnStringList* keys = child.optionlist();
    EXPECT_EQ(items(*keys), (V{"b", "a", "c"}));
    delete keys;
    VnStringList labels;
    labels.push(new VnString("stale"));
    child.labels(labels);
    EXPECT_EQ(items(labels), (V{"b", "a", "c"}));
}

TEST(VnConfigOptions, CopyTakesOptionsNotParseState) {
    VnConfig a;
    a.parse(VnString("x = 1\ny = 2"));
    a.name(VnString("worker1"));
    a.address(VnAddress(0x7f000001));
    VnConfig b(a);
    // The copy was not parsed or loaded itself, so it is not valid although it has all the
    // options.
    EXPECT_FALSE(b.valid());
    EXPECT_EQ(options(b), options(a));
    EXPECT_STREQ(b.name().value(), "worker1");
    EXPECT_EQ(b.address().value(), 0x7f000001u);

    VnConfig c;
    c.parse(VnString("z = 0"));
    // Assigning replaces the options and does not merge them: z is gone afterwards.
    c = a;
    EXPECT_TRUE(c.valid());
    EXPECT_EQ(options(c), options(a));
}

TEST(VnConfigPack, BinaryAndXmlRoundTrip) {
    VnConfig a;
    a.parse(VnString("x = 1\ny = {two\nlines}\nz = 'a b'"));
    a.name(VnString("supervisor"));
    a.address(VnAddress(0x0a000001));
    a.pack();
    // Taken as a copy because packXML() below puts its own output behind the same packContents().
    const std::string bytes(a.packContents(), static_cast<size_t>(a.packSize()));

    VnConfig b;
    ASSERT_EQ(b.unpack(bytes.data(), static_cast<int>(bytes.size())), 0);
    // The order of the keys survives because the key list travels as a field of its own beside the
    // options.
    EXPECT_EQ(options(b), options(a));
    EXPECT_STREQ(b.name().value(), "supervisor");
    EXPECT_EQ(b.address().value(), 0x0a000001u);

    // Field order on the wire: address (1), key list (3), options (0), name (2).
    std::vector<int> ids;
    for (const vntest::WireField& f : vntest::wireFields(bytes)) {
        ids.push_back(f.id);
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 0, 2}));

    a.packXML();
    // The XML form has two top elements; a reader wants them wrapped in one.
    const std::string xml =
        "<pack>\n" + std::string(a.packContents(), static_cast<size_t>(a.packSize())) + "\n</pack>";
    const size_t addr = xml.find("<address");
    const size_t list = xml.find("<optionlist");
    const size_t opts = xml.find("<options");
    const size_t name = xml.find("<name");
    ASSERT_NE(addr, std::string::npos) << xml;
    // The XML elements come in the same order as the binary fields.
    EXPECT_LT(addr, list);
    EXPECT_LT(list, opts);
    EXPECT_LT(opts, name);
    VnConfig c;
    ASSERT_EQ(c.unpackXML(xml.data(), static_cast<int>(xml.size())), 0) << xml;
    EXPECT_EQ(options(c), options(a));
    EXPECT_STREQ(c.name().value(), "supervisor");
}

namespace {

// What a peer sends when it leaves the key list out: options and name only.
class OptionsOnly : public VnPack {
public:
    // Uses the code of a section, so that the packed bytes stand for one.
    int type() const override { return VnConfig::kType; }
    void encode() override {
        // The field numbers are those of a section: 0 for the options and 2 for the name. The
        // address (1) and key list (3) are left out.
        store(0, options);
        store(2, name);
    }
    // The test only packs this class in binary form, so the other methods have nothing to do.
    void decode() override {}
    void encodeXML() override {}
    void decodeXML() override {}
    VnStringHash options;
    VnString name{"w"};
};

}  // namespace

TEST(VnConfigPack, SectionWithoutKeyListRebuildsIt) {
    OptionsOnly peer;
    peer.options.set(new VnString("1"), VnString("x"));
    peer.options.set(new VnString("2"), VnString("y"));
    peer.pack();
    VnConfig received;
    ASSERT_EQ(received.unpack(peer.packContents(), peer.packSize()), 0);
    // The count follows the key list, which did not arrive, while the values themselves can be
    // looked up.
    EXPECT_EQ(received.count(), 0);
    EXPECT_STREQ(received.option(VnString("y")).value(), "2");

    VnConfig copy(received);
    KV got = options(copy);
    // The sender's order is unknown without the key list, so the pairs are sorted before
    // comparing.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (KV{{"x", "1"}, {"y", "2"}}));
}

TEST(VnConfigOptions, DisplayAndSort) {
    VnConfig c;
    c.parse(VnString("b = 2\na = 1"));
    testing::internal::CaptureStdout();
    c.display();
    // Despite the name of the test, display() keeps the order of insertion, with b ahead of a.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "items: 2\n0: b=2\n1: a=1\n");
    const VnString x("a"), y("b"), e("");
    EXPECT_EQ(vn_config_sort_func(&x, &y), -1);
    EXPECT_EQ(vn_config_sort_func(&y, &x), 1);
    EXPECT_EQ(vn_config_sort_func(&x, &x), 0);
    EXPECT_EQ(vn_config_sort_func(&e, &x), -1);
    // The host name differs between machines, so the test only asks for a text that is not empty.
    EXPECT_EQ(VnConfig::host().length() > 0, true);
}

TEST(VnConfigParse, HostileInputEndsQuietly) {
    std::string s;
    // Every byte value occurs, zero included, and the doubling below makes each one appear again
    // in whatever state the first round left the parser.
    for (int i = 0; i < 256; ++i) {
        s += static_cast<char>(i);
    }
    s += s;
    VnConfig c;
    c.parse(VnString(s));
    EXPECT_TRUE(c.valid());
    std::string braces(100000, '{');
    VnConfig d;
    d.parse(VnString("k = " + braces));
    // The first brace opens the value and the other 99999 are its text, as none is ever closed.
    // Nesting this deep must not cost a call per level.
    EXPECT_EQ(d.option(VnString("k")).length(), 99999);
}

TEST(VnConfigPack, MessageRegistryCreatesSections) {
    // Creates the objects from their codes alone, 50 for a section and 51 for a list, as a reader
    // of messages has to.
    std::unique_ptr<VnPack> section(VnContentRegistry::create(50));
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->type(), 50);
    EXPECT_STREQ(section->typeXML().value(), "config");
    std::unique_ptr<VnPack> list(VnContentRegistry::create(51));
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->typeXML().value(), "config_list");

    // A list of sections travels whole.
    VnConfigList sent;
    VnConfig* a = new VnConfig;
    a->parse(VnString("k = v"));
    a->name(VnString("w1"));
    // The list takes over the section, so the test does not delete it.
    sent.push(a);
    sent.pack();
    VnConfigList got;
    ASSERT_EQ(got.unpack(sent.packContents(), sent.packSize()), 0);
    ASSERT_EQ(got.length(), 1);
    EXPECT_STREQ(got.get(0)->name().value(), "w1");
    EXPECT_STREQ(got.get(0)->option(VnString("k")).value(), "v");
}
