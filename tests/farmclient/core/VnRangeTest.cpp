/*
 * Checks VnRange, an ordered list of frame numbers that can be read from text such as "1-10x2" and
 * printed back. Helper functions turn ranges and string lists into std::vector, so tables of input
 * and expected output can be compared as whole lists, while single tests cover calls that build on
 * one another. Parsing, adding, reversing and subdividing keep order and duplicates, whereas
 * printing, chunking and partitioning sort the range itself and drop repeats, so the order of
 * calls within a test matters. The last tests cover size caps, 32-bit limits and running time.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "core/VnRange.h"
#include "core/VnStringList.h"

namespace {

// Reads through length() and get(), which leave the range as it is, so a test can look at the
// frames before and after a call such as value() that reorders them.
std::vector<int> framesOf(const VnRange& r) {
    std::vector<int> out;
    for (int i = 0; i < r.length(); ++i)
        out.push_back(r.get(i));
    return out;
}

// Both ends are included: seq(1, 19, 2) is 1, 3, ... 19, ten values. A negative step counts down.
// The step must not be 0, because v would then never move towards the end.
std::vector<int> seq(int from, int to, int step = 1) {
    std::vector<int> out;
    for (int v = from; step > 0 ? v <= to : v >= to; v += step)
        out.push_back(v);
    return out;
}

// Copies into std::string so that lists compare by content and not by the address of their
// characters.
std::vector<std::string> textsOf(const VnStringList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.length(); ++i)
        out.emplace_back(list.get(i)->value());
    return out;
}

// Adds the frames as numbers, bypassing the text parser, so a table row can give an arbitrary
// order and a fault in parsing cannot hide one in printing or chunking.
VnRange rangeOf(const std::vector<int>& frames) {
    VnRange r;
    for (int f : frames)
        r.add(f);
    return r;
}

struct ParseCase {
    const char* text;
    std::vector<int> frames;
};

class RangeParse : public testing::TestWithParam<ParseCase> {};

TEST_P(RangeParse, YieldsFramesInOrder) {
    const ParseCase& c = GetParam();
    VnRange r{VnString(c.text)};
    EXPECT_EQ(framesOf(r), c.frames) << "text: '" << c.text << "'";
}

// Expected result for "1-10,5": the second 5 stays, at the place where it was written, because
// parsing does not remove duplicates.
std::vector<int> oneToTenThenFive() {
    std::vector<int> v = seq(1, 10);
    v.push_back(5);
    return v;
}

// Lower-case x keeps the first frame and every nth after it; upper-case X keeps the frames that x
// would skip. So 1-10x3 is 1, 4, 7, 10 and 1-10X3 is the other six, while 1-1X1 leaves nothing. A
// step of 0 counts as 1 and the sign of a step is ignored. In "1--2" the first dash separates and
// the second is a sign. Reading stops at the first malformed item: "1-3,abc,7" keeps 1 to 3 and
// never reaches 7.
INSTANTIATE_TEST_SUITE_P(
    Grammar, RangeParse,
    testing::Values(ParseCase{"5", {5}}, ParseCase{"1-5", {1, 2, 3, 4, 5}},
                    ParseCase{"5-1", {5, 4, 3, 2, 1}}, ParseCase{"1-10x3", {1, 4, 7, 10}},
                    ParseCase{"10-1x3", {10, 7, 4, 1}}, ParseCase{"1-10X3", {2, 3, 5, 6, 8, 9}},
                    ParseCase{"5-1X2", {4, 2}}, ParseCase{"1-5x0", {1, 2, 3, 4, 5}},
                    ParseCase{"1-5x-2", {1, 3, 5}}, ParseCase{"3,1,2", {3, 1, 2}},
                    ParseCase{"1-10,5", oneToTenThenFive()}, ParseCase{"1 - 3 , 5", {1, 2, 3, 5}},
                    ParseCase{"1-3;5", {1, 2, 3}}, ParseCase{"1-3,abc,7", {1, 2, 3}},
                    ParseCase{"1-,5", {}}, ParseCase{"1-10x", {}},
                    ParseCase{"-5--1", {-5, -4, -3, -2, -1}}, ParseCase{"1--2", {1, 0, -1, -2}},
                    ParseCase{"0001-0003", {1, 2, 3}},
                    // Blank space (not CR) may stand before numbers and separators.
                    ParseCase{"\t1\n-\n3", {1, 2, 3}}, ParseCase{"1\r-3", {1}}, ParseCase{"", {}},
                    ParseCase{"   ", {}}, ParseCase{"- 5", {}}, ParseCase{"1-10 x 4", {1, 5, 9}},
                    ParseCase{"1-1X1", {}}));

// Padding follows the text added last, not the frames held. Leading zeros count as digits, but
// blanks and the minus sign do not: "  07" gives 2 and "-005" gives 3. Text that is not blank yet
// has no number in front resets it to 0.
TEST(VnRange, PaddingIsDigitCountOfFirstNumber) {
    VnRange r{VnString("0001-0003")};
    EXPECT_EQ(r.padding(), 4);
    r.add(VnString("  07"));
    EXPECT_EQ(r.padding(), 2);
    r.add(VnString("   "));  // blank text leaves padding alone
    EXPECT_EQ(r.padding(), 2);
    r.add(VnString(""));
    EXPECT_EQ(r.padding(), 2);
    r.add(VnString("x5"));  // does not begin with a number
    EXPECT_EQ(r.padding(), 0);
    r.parse(VnString("-005"));
    EXPECT_EQ(r.padding(), 3);
    EXPECT_EQ(framesOf(r), std::vector<int>{-5});
    r.clear();  // clear keeps padding
    EXPECT_EQ(r.padding(), 3);
    EXPECT_EQ(VnRange().padding(), 0);
}

TEST(VnRange, AddAppendsAndParseReplaces) {
    VnRange r{VnString("1-3")};
    r.add(VnString("7"));
    r.add(9);
    // The parentheses around the vector are needed: the preprocessor would otherwise split the
    // macro's arguments at the commas inside the braces.
    EXPECT_EQ(framesOf(r), (std::vector<int>{1, 2, 3, 7, 9}));
    r.parse(VnString("4"));
    EXPECT_EQ(framesOf(r), std::vector<int>{4});
}

// Zero is also a valid frame number, so a caller cannot tell a bad index from a real frame 0 by
// the result and has to compare the index with length().
TEST(VnRange, GetOutsideGivesZero) {
    VnRange r{VnString("5-7")};
    EXPECT_EQ(r.get(-1), 0);
    EXPECT_EQ(r.get(r.length()), 0);
    EXPECT_EQ(r.get(2), 7);
}

// The text form asks whether all frames of the text are held: "9-11" fails because 11 is absent
// although 9 and 10 are there. Text that parses to no frames passes, even against an empty range,
// so a true result does not prove that the text was well formed.
TEST(VnRange, HasFrameAndText) {
    VnRange r{VnString("1-10,20")};
    EXPECT_TRUE(r.has(20));
    EXPECT_FALSE(r.has(11));
    EXPECT_TRUE(r.has(VnString("2-4,20")));
    EXPECT_FALSE(r.has(VnString("9-11")));
    EXPECT_TRUE(r.has(VnString("")));  // no frames: trivially held
    EXPECT_TRUE(VnRange().has(VnString("abc")));
}

TEST(VnRange, SortReverseKeepDuplicates) {
    VnRange r{VnString("3,1,2,1")};
    r.sort();
    EXPECT_EQ(framesOf(r), (std::vector<int>{1, 1, 2, 3}));
    // reverse() flips the current order and does not sort; the result is descending here because
    // sort() ran first.
    r.reverse();
    EXPECT_EQ(framesOf(r), (std::vector<int>{3, 2, 1, 1}));
}

// value() is not a plain getter: it sorts the range and removes duplicates before printing. The
// frames are therefore checked on both sides of the call, and the 11 frames of "1-10,5" drop to
// 10.
TEST(VnRange, ValueNormalisesTheRange) {
    VnRange r{VnString("3,1,2")};
    EXPECT_EQ(framesOf(r), (std::vector<int>{3, 1, 2}));
    EXPECT_STREQ(r.value().value(), "1-3");
    EXPECT_EQ(framesOf(r), (std::vector<int>{1, 2, 3}));

    VnRange dup{VnString("1-10,5")};
    EXPECT_EQ(dup.length(), 11);
    EXPECT_STREQ(dup.value().value(), "1-10");
    EXPECT_EQ(dup.length(), 10);
}

struct ValueCase {
    std::vector<int> frames;
    const char* text;
};

class RangeValue : public testing::TestWithParam<ValueCase> {};

TEST_P(RangeValue, ShortestText) {
    VnRange r = rangeOf(GetParam().frames);
    EXPECT_STREQ(r.value().value(), GetParam().text);
}

// A run needs at least three evenly spaced frames, so {1, 2} prints as "1,2" and {1, 3} as "1,3".
// Runs are taken from the left: in {1, 2, 3, 5, 7} the 3 belongs to 1-3, which leaves 5 and 7 as
// singles, while a further 9 makes 5-9x2. In the last row, 0 minus -2147483648 is 2147483648, one
// more than an int can hold.
INSTANTIATE_TEST_SUITE_P(
    Table, RangeValue,
    testing::Values(ValueCase{{1, 2, 3, 4, 5}, "1-5"}, ValueCase{{1, 2, 3, 5, 7, 9}, "1-3,5-9x2"},
                    ValueCase{{1, 2, 3, 5, 7}, "1-3,5,7"}, ValueCase{{1, 2, 4}, "1,2,4"},
                    ValueCase{{1, 3}, "1,3"}, ValueCase{{3, 1, 2}, "1-3"}, ValueCase{{}, ""},
                    ValueCase{{42}, "42"}, ValueCase{{1, 2}, "1,2"},
                    ValueCase{{-3, -2, -1, 5}, "-3--1,5"},
                    // Extreme ends: differences need 64 bits.
                    ValueCase{{-2147483647 - 1, 0, 2147483647}, "-2147483648,0,2147483647"}));

// The width comes from the first number of the text and applies to the start of a run. Run ends
// and single frames are written plainly, hence "0001-100" and the bare 7.
TEST(VnRange, ValuePadsOnlyRunStarts) {
    VnRange r{VnString("0001-0100")};
    EXPECT_STREQ(r.value().value(), "0001-100");
    VnRange mixed{VnString("001-003,7")};
    EXPECT_STREQ(mixed.value().value(), "001-3,7");
}

struct ChunkCase {
    std::vector<int> frames;
    int size;
    std::vector<std::string> chunks;
};

class RangeChunk : public testing::TestWithParam<ChunkCase> {};

TEST_P(RangeChunk, Chunks) {
    VnRange r = rangeOf(GetParam().frames);
    VnStringList out;
    r.chunk(GetParam().size, out);
    EXPECT_EQ(textsOf(out), GetParam().chunks);
}

// Unlike value(), a chunk of two frames is written as a run: "1-2" or "1-3x2". A chunk has one
// constant step, so it may hold fewer frames than the size allows; {1, 3, 7} in twos even gives
// three singles. Sizes of zero or below produce nothing. The largest int as size checks that a
// position plus the size does not overflow.
INSTANTIATE_TEST_SUITE_P(
    Table, RangeChunk,
    testing::Values(ChunkCase{seq(1, 10), 3, {"1-3", "4-6", "7-9", "10"}},
                    ChunkCase{seq(1, 9), 3, {"1-3", "4-6", "7-9"}},
                    ChunkCase{seq(1, 19, 2), 3, {"1-5x2", "7-11x2", "13-17x2", "19"}},
                    ChunkCase{{1, 3, 7}, 2, {"1", "3", "7"}}, ChunkCase{{1, 3}, 2, {"1-3x2"}},
                    ChunkCase{{1, 3}, 1, {"1", "3"}}, ChunkCase{{1, 2}, 5, {"1-2"}},
                    ChunkCase{{4}, 3, {"4"}}, ChunkCase{{}, 3, {}}, ChunkCase{seq(1, 5), 0, {}},
                    ChunkCase{seq(1, 5), -1, {}},
                    // Single frames between runs are chunks of their own.
                    ChunkCase{{1, 2, 3, 10, 20, 21, 22}, 100, {"1-3", "10", "20-22"}},
                    ChunkCase{seq(1, 4), 2147483647, {"1-4"}}));

// The four parsed frames 5, 6, 7, 5 become 5, 6, 7 before they are cut, and the range keeps that
// shorter form afterwards.
TEST(VnRange, ChunkIsNeverPaddedAndNormalises) {
    VnRange r{VnString("0005-0007,0005")};
    VnStringList out;
    r.chunk(2, out);
    EXPECT_EQ(textsOf(out), (std::vector<std::string>{"5-6", "7"}));
    EXPECT_EQ(r.length(), 3);
}

// The number of parts is turned into a chunk size, rounded up: 10 frames in 3 parts gives 4 per
// chunk, so the last part holds just 9 and 10. A part count of zero or below adds nothing.
TEST(VnRange, Partition) {
    VnRange r{VnString("1-10")};
    VnStringList two;
    r.partition(2, two);
    EXPECT_EQ(textsOf(two), (std::vector<std::string>{"1-5", "6-10"}));
    VnStringList three;
    r.partition(3, three);
    EXPECT_EQ(textsOf(three), (std::vector<std::string>{"1-4", "5-8", "9-10"}));
    VnStringList none;
    r.partition(0, none);
    r.partition(-2, none);
    EXPECT_EQ(none.length(), 0);
    // The count is taken before duplicates are removed: 11 frames in 2 parts
    // gives chunks of 6.
    VnRange dup{VnString("1-10,5")};
    VnStringList out;
    dup.partition(2, out);
    EXPECT_EQ(textsOf(out), (std::vector<std::string>{"1-6", "7-10"}));
    VnRange empty;
    // The list still holds the two texts from the call before, so this shows that partitioning an
    // empty range neither adds to the list nor clears it.
    empty.partition(3, out);
    EXPECT_EQ(out.length(), 2);
}

struct BinaryCase {
    std::vector<int> before;
    std::vector<int> after;
};

class RangeBinary : public testing::TestWithParam<BinaryCase> {};

TEST_P(RangeBinary, SubdivisionOrder) {
    VnRange r = rangeOf(GetParam().before);
    r.binary();
    EXPECT_EQ(framesOf(r), GetParam().after);
}

// The order is first, last, then the middle of each remaining gap, level by level, with middles
// rounded down. For eight frames the positions are 0, 7, 3, 1, 5, 2, 4, 6, which gives 1, 8, 4, 2,
// 6, 3, 5, 7. The three-frame row stays 3, 1, 2, although first, last, middle would give 3, 2, 1.
INSTANTIATE_TEST_SUITE_P(Table, RangeBinary,
                         testing::Values(BinaryCase{seq(1, 9), {1, 9, 5, 3, 7, 2, 4, 6, 8}},
                                         BinaryCase{seq(1, 8), {1, 8, 4, 2, 6, 3, 5, 7}},
                                         BinaryCase{seq(1, 4), {1, 4, 2, 3}},
                                         BinaryCase{{3, 1, 2}, {3, 1, 2}},
                                         BinaryCase{{2, 1}, {2, 1}}, BinaryCase{{}, {}},
                                         // Built from the current order, not sorted first.
                                         BinaryCase{{9, 8, 7, 6, 5}, {9, 5, 7, 8, 6}}));

TEST(VnRange, BinaryPlacesEveryElementOnce) {
    VnRange r{VnString("1-1000")};
    r.binary();
    ASSERT_EQ(r.length(), 1000);
    // Sorting and comparing catches a frame that was lost while another was placed twice, which
    // the length alone would miss.
    r.sort();
    VnRange expected{VnString("1-1000")};
    EXPECT_EQ(framesOf(r), framesOf(expected));
}

TEST(VnRange, IsRange) {
    for (const char* yes : {"1-5", "3,1", " 7", "1-10x2", "1-10X2", "-5", "1 - 3\n"}) {
        EXPECT_TRUE(VnRange::isrange(VnString(yes))) << yes;
    }
    // This check is stricter than parsing: "1-3;5" and "1\r" are refused here, although the parser
    // would take the frames in front of the bad character.
    for (const char* no : {"", "   ", "x1", "X1", ",1", "1.5", "a1", "1-3;5", "1\r"}) {
        EXPECT_FALSE(VnRange::isrange(VnString(no))) << no;
    }
}

struct SplitCase {
    const char* text;
    int start, end, step;
};

class RangeItemSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(RangeItemSplit, StartEndStep) {
    // No row expects -9, so an output that the call leaves unwritten shows up as a failure.
    int start = -9, end = -9, step = -9;
    VnRange::patternsplit(VnString(GetParam().text), start, end, step);
    EXPECT_EQ(start, GetParam().start);
    EXPECT_EQ(end, GetParam().end);
    EXPECT_EQ(step, GetParam().step);
}

// The numbers come back as written: steps 0 and -3 are not corrected as they are when frames are
// expanded. Missing parts get defaults, so "5-" ends where it starts and "5-9x" has step 1. Text
// without a number still yields values, 0, 1, 1 for "abc" and 1, 1, 1 for "", so the result does
// not signal an error.
INSTANTIATE_TEST_SUITE_P(Table, RangeItemSplit,
                         testing::Values(SplitCase{"10", 10, 10, 1}, SplitCase{"1-10x2", 1, 10, 2},
                                         SplitCase{"5-9", 5, 9, 1}, SplitCase{"5-9x0", 5, 9, 0},
                                         SplitCase{"abc", 0, 1, 1}, SplitCase{"", 1, 1, 1},
                                         SplitCase{"5-", 5, 5, 1}, SplitCase{"5-9X-3", 5, 9, -3},
                                         SplitCase{"5-9x", 5, 9, 1}));

struct PatternCase {
    int order;
    const char* pattern;
    std::vector<std::string> out;
};

class RangePattern : public testing::TestWithParam<PatternCase> {};

TEST_P(RangePattern, Expands) {
    VnStringList out;
    VnRange::patternsplit(GetParam().order, VnString(GetParam().pattern), out);
    EXPECT_EQ(textsOf(out), GetParam().out);
}

// Order 0 keeps the written order, 2 sorts up, 3 sorts down, 5 reverses, and both 1 and 4 give the
// subdivision order on these inputs. Commas outside brackets separate patterns. The first bracket
// of a pattern is expanded and later ones stay as text, so "a[1-2]b[3-4]" needs a second pass.
// Bracketed numbers keep their padding. A bracket without a valid range yields nothing, whereas an
// unclosed one is plain text.
INSTANTIATE_TEST_SUITE_P(
    Table, RangePattern,
    testing::Values(
        PatternCase{0, "img.[001-003].exr", {"img.001.exr", "img.002.exr", "img.003.exr"}},
        PatternCase{0, "a,b[1-2]", {"a", "b1", "b2"}},
        PatternCase{0, "a[1-2]b[3-4]", {"a1b[3-4]", "a2b[3-4]"}},
        PatternCase{0, "file.[abc].exr", {}}, PatternCase{2, "3,1,2", {"1", "2", "3"}},
        PatternCase{1, "1-8", {"1", "8", "4", "2", "6", "3", "5", "7"}},
        PatternCase{3, "2,3,1", {"3", "2", "1"}}, PatternCase{4, "1-4", {"1", "4", "2", "3"}},
        PatternCase{5, "1,3,2", {"2", "3", "1"}}, PatternCase{0, "3,1,2", {"3", "1", "2"}},
        PatternCase{2, "3,1,3", {"1", "3", "3"}},
        // Range text is written plainly, without padding.
        PatternCase{0, "001-002", {"1", "2"}},
        PatternCase{0, "node[1-3], gpu", {"node1", "node2", "node3", "gpu"}},
        PatternCase{5, "n[1-3]", {"n3", "n2", "n1"}}, PatternCase{0, "plain", {"plain"}},
        PatternCase{0, "a[", {"a["}}));

// Hostile input: huge expansions are refused instead of exhausting memory,
// and extreme numbers never loop or overflow.
TEST(VnRange, HugeRangeIsCapped) {
    VnRange r{VnString("1-5,1-2000000000,7")};
    // The oversized item ends the parse just as a malformed one does: what came before stays, and
    // the 7 is not read although it would fit.
    EXPECT_EQ(framesOf(r), (std::vector<int>{1, 2, 3, 4, 5}));
    VnRange full{VnString("-2147483648-2147483647")};
    EXPECT_EQ(full.length(), 0);
    VnRange stepped{VnString("-2147483648-2147483647x1000")};  // 4.3 million frames: allowed
    // The span is 4294967295, so 4294967 whole steps of 1000 plus the first frame. The last frame
    // is -2147483648 + 4294967000 = 2147483352.
    EXPECT_EQ(stepped.length(), 4294968);
    EXPECT_EQ(stepped.get(stepped.length() - 1), 2147483352);
}

// An item is added whole or not at all. 6 million twice would be too many, but 6 plus 4 million
// lands exactly on kMaxFrames and is accepted; after that even a single frame is refused.
TEST(VnRange, CapAppliesAcrossAdds) {
    VnRange r{VnString("1-6000000")};
    EXPECT_EQ(r.length(), 6000000);
    r.add(VnString("1-6000000"));  // would pass the cap: not added
    EXPECT_EQ(r.length(), 6000000);
    r.add(VnString("1-4000000"));
    EXPECT_EQ(r.length(), VnRange::kMaxFrames);
    r.add(VnString("1"));
    EXPECT_EQ(r.length(), VnRange::kMaxFrames);
}

TEST(VnRange, ExtremeStepAndEnds) {
    // The range ends at the largest int, where a loop counter of that type would overflow when
    // stepping past the last frame.
    VnRange r{VnString("2147483640-2147483647")};
    EXPECT_EQ(r.length(), 8);
    EXPECT_EQ(r.get(7), 2147483647);
    // The size of this step, 2147483648, does not fit an int, so dropping its sign needs a wider
    // type. The first step already leaves 1-10, so 1 alone remains.
    VnRange minStep{VnString("1-10x-2147483648")};
    EXPECT_EQ(framesOf(minStep), std::vector<int>{1});
    VnRange big{VnString("0-2147483647x2147483647")};
    EXPECT_EQ(framesOf(big), (std::vector<int>{0, 2147483647}));
    // Numbers past 32 bits wrap instead of trapping.
    VnRange wrap{VnString("4294967297")};
    // 4294967297 is 2^32 + 1, so the low 32 bits leave 1.
    EXPECT_EQ(framesOf(wrap), std::vector<int>{1});
}

TEST(VnRange, PatternExpansionIsCapped) {
    VnStringList out;
    VnRange::patternsplit(0, VnString("n[1-2000000000]"), out);
    EXPECT_EQ(out.length(), 0);
    VnRange::patternsplit(0, VnString("1-2000000000"), out);
    EXPECT_EQ(out.length(), 0);
    // The cap counts the whole output list: 600000 names from a fit, and as many again from b do
    // not. Unlike range parsing, a refused pattern is skipped and the next one is still read, so
    // the total is 600000 + 1.
    VnRange::patternsplit(0, VnString("a[1-600000],b[1-600000],c"), out);
    EXPECT_EQ(out.length(), 600001);  // b would pass the cap
    EXPECT_STREQ(out.get(out.length() - 1)->value(), "c");
}

// Processor seconds this process has used: a bound on work done, unlike wall
// time not stretched by a busy machine.
double cpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Parsing costs time linear in the text and the frames: 16,000 items used
// to copy the whole list once per item (over a minute); a few dozen bytes
// that expand to two million frames must print and read back at once.
TEST(VnRange, ParsingIsLinearInItemsAndFrames) {
    std::string text;
    for (int i = 0; i < 16000; ++i) {
        if (i > 0)
            text += ",";
        // Each item has 29 frames and leaves one number out before the next (0-28, 30-58), so
        // neighbours cannot merge into one run and value() must reproduce the text exactly.
        text += std::to_string(30 * i) + "-" + std::to_string(30 * i + 28);
    }
    const double start = cpuSeconds();
    VnRange r{VnString(text.c_str())};
    EXPECT_EQ(r.length(), 16000 * 29);
    EXPECT_EQ(r.get(r.length() - 1), 30 * 15999 + 28);
    EXPECT_EQ(std::string(r.value().value()), text);

    // The fuzz input that once took minutes ("0002002111-10X30", NUL, ...).
    const char kFuzz[] = "0002002111-10X30\t\0 1\t1x3";
    // The length is passed because the text contains a NUL that would otherwise end it; the
    // subtraction drops the terminator the compiler adds.
    VnRange wide{VnString(kFuzz, static_cast<int>(sizeof kFuzz - 1))};
    // 2002111 down to 10 is 2002102 frames, and X30 leaves out 66737 of them, so the first item
    // alone gives 1935365.
    EXPECT_GT(wide.length(), 1900000);
    VnRange again{wide.value()};
    // value() has already removed duplicates from wide, so the two lengths count the same distinct
    // frames.
    EXPECT_EQ(again.length(), wide.length());
    // Nothing expands when every frame is skipped, however wide the span.
    VnRange none{VnString("0-2000000000X1")};
    EXPECT_EQ(none.length(), 0);
    // Minutes before; well under a second now (a sanitizer build is slower).
    EXPECT_LT(cpuSeconds() - start, 20.0);
}

}  // namespace
