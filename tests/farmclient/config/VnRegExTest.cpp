/*
 * Checks that VnRegEx finds patterns, returns captured groups, switches case sensitivity and
 * reports bad patterns. A match() call returns whether the pattern was found and can append the
 * groups to a list, while error() tells a broken pattern from a plain miss.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigTestUtil.h"
#include "config/VnRegEx.h"

using vntest::items;
using V = std::vector<std::string>;

TEST(VnRegEx, MatchesAnywhere) {
    VnRegEx re("b+c");
    EXPECT_TRUE(re.match(VnString("aabbbcd")));
    EXPECT_FALSE(re.match(VnString("abd")));
    EXPECT_EQ(re.error().length(), 0);

    VnRegEx empty("");
    EXPECT_TRUE(empty.match(VnString("")));
    EXPECT_TRUE(empty.match(VnString("anything")));
}

TEST(VnRegEx, CapturesGroupsNotTheWholeMatch) {
    VnRegEx re("got work:\\s*\\d+:(.+)\\s+-");
    VnStringList list;
    ASSERT_TRUE(re.match(VnString("12:00 got work: 17:frame_0042 - started"), list));
    // Only the group is returned; the greedy (.+) backs off to leave the blank and dash to the
    // rest of the pattern.
    EXPECT_EQ(items(list), (V{"frame_0042"}));

    // A group that takes no part before one that does reads as empty; the
    // list keeps what it held.
    VnRegEx optional("(x)?(y)");
    VnStringList more;
    more.push(new VnString("old"));
    ASSERT_TRUE(optional.match(VnString("ay"), more));
    // The empty entry holds the place of the first group, so y stays the second one.
    EXPECT_EQ(items(more), (V{"old", "", "y"}));

    VnStringList none;
    EXPECT_FALSE(optional.match(VnString("zzz"), none));
    EXPECT_EQ(none.length(), 0);
}

TEST(VnRegEx, SubjectMayHoldZeroBytes) {
    VnRegEx re("b$");
    // The explicit length carries the text past the zero byte; cut off there, it would have no b
    // to find.
    EXPECT_TRUE(re.match(VnString("a\0b", 3)));
    VnRegEx nul("a\\x00b");
    EXPECT_TRUE(nul.match(VnString("xa\0b", 4)));
}

TEST(VnRegEx, TooManyGroupsReportNone) {
    std::string pattern;
    std::string subject;
    for (int i = 0; i < 40; ++i) {
        pattern += "(a)";
        subject += "a";
    }
    VnRegEx re(VnString(pattern.c_str()));
    VnStringList list;
    EXPECT_TRUE(re.match(VnString(subject.c_str()), list));
    // The match still succeeds, so true does not guarantee that the list holds any groups.
    EXPECT_EQ(list.length(), 0);
}

TEST(VnRegEx, CaselessSwitch) {
    VnRegEx re("^(\\.|\\.\\.|\\.txt)$");
    re.caseless(false);
    EXPECT_EQ(re.options(), 0);
    EXPECT_FALSE(re.match(VnString(".TXT")));
    re.caseless(true);
    // Setting the switch twice must not flip it back, and it has to work on an object that has
    // already matched.
    re.caseless(true);
    EXPECT_EQ(re.options(), 1);
    EXPECT_TRUE(re.match(VnString(".TXT")));
    EXPECT_TRUE(re.match(VnString("..")));
    EXPECT_FALSE(re.match(VnString("a.txt")));
    re.caseless(false);
    EXPECT_EQ(re.options(), 0);
}

TEST(VnRegEx, BadPatternKeepsTheCompilerMessage) {
    VnRegEx re("(unclosed");
    VnStringList list;
    EXPECT_FALSE(re.match(VnString("unclosed"), list));
    EXPECT_GT(re.error().length(), 0);
    EXPECT_EQ(list.length(), 0);
    // Each call clears the message and fills it again.
    EXPECT_FALSE(re.match(VnString("x")));
    EXPECT_GT(re.error().length(), 0);

    VnRegEx good("x");
    EXPECT_TRUE(good.match(VnString("x")));
    EXPECT_EQ(good.error().length(), 0);
}
