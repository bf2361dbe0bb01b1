/*
 * Pins how the expression helpers cut text into pieces, mostly as tables of an input and the exact
 * list expected. Splitters cut at a separator and differ in how they treat blanks, empty fields,
 * quotes and brackets; pair splitters cut once into a left and a right part; tokenizers also
 * return operators or brackets as pieces. The list-filling functions share one signature, so a
 * single checker runs their tables. They append to the list they are given, which is why the
 * checker starts each case with a new one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigTestUtil.h"
#include "config/VnExpression.h"
#include "core/VnStringHash.h"

using vntest::items;
using V = std::vector<std::string>;

namespace {

// The expected list is compared in order and includes empty pieces, so {""} and {} are different
// results.
struct Case {
    std::string input;
    V expected;
};

using ListCutter = void (*)(const VnString&, VnStringList&);

// The parameter type also selects the overload: split has forms that return a list or fill a hash,
// and only the one matching ListCutter can be passed here.
void checkTable(ListCutter cut, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        VnStringList list;
        cut(VnString(c.input.data(), static_cast<int>(c.input.size())), list);
        EXPECT_EQ(items(list), c.expected) << "input: [" << c.input << "]";
    }
}

}  // namespace

// Commas cut only outside quotes and braces, and blanks are trimmed only at the ends of a piece. A
// final comma adds no empty piece, but a comma followed by a blank does. An open quote or brace is
// closed in the result. Quotes have no effect inside braces, so "{a,'b},c},d" ends its first piece
// at the first closing brace. A form feed does not count as a blank.
TEST(VnExpressionSplit, ListSplitterTable) {
    checkTable(VnExpression::split, {{"a, b ,c", {"a", "b", "c"}},
                                     {"a b, c d ", {"a b", "c d"}},
                                     {"a,,b", {"a", "", "b"}},
                                     {",a,", {"", "a"}},
                                     {"a, ", {"a", ""}},
                                     {"  ", {""}},
                                     {"a,'b,c',{d,{e,f}}", {"a", "'b,c'", "{d,{e,f}}"}},
                                     {"x'a,b'y,z", {"x'a,b'y", "z"}},
                                     {"'abc", {"'abc'"}},
                                     {"{abc", {"{abc}"}},
                                     {"{a,'b},c},d", {"{a,'b}", "c}", "d"}},
                                     {"", {}},
                                     // An escaped quote does not close the quoted part.
                                     {"'a\\'b,c',d", {"'a\\'b,c'", "d"}},
                                     {"\"x\\\",y\"", {"\"x\\\",y\""}},
                                     {"\t\r\na\n", {"a"}},
                                     {"\fa", {"\fa"}}});
}

TEST(VnExpressionSplit, ReturnedListAndHash) {
    // This form allocates the list, and the caller must delete it.
    VnStringList* list = VnExpression::split(VnString("a,b"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(items(*list), (V{"a", "b"}));
    delete list;

    VnStringHash hash;
    // Each piece serves as both key and value, and a repeated piece is accepted.
    VnExpression::split(VnString("x, y, x"), hash);
    ASSERT_NE(hash.get(VnString("x")), nullptr);
    EXPECT_STREQ(hash.get(VnString("x"))->value(), "x");
    EXPECT_STREQ(hash.get(VnString("y"))->value(), "y");
    EXPECT_EQ(hash.get(VnString("z")), nullptr);
}

// Square brackets protect commas and blanks here, while quotes do not. Outside brackets blanks are
// dropped even within a piece, so "a b" becomes "ab". Blank input gives no pieces, where split
// gives one empty piece, and an open bracket is not closed.
TEST(VnExpressionSplit, CommaSplitterTable) {
    checkTable(VnExpression::splitcomma, {{"1-10x2, 20 ,30", {"1-10x2", "20", "30"}},
                                          {"[1, 2],3", {"[1, 2]", "3"}},
                                          {"x[a, b]y,z", {"x[a, b]y", "z"}},
                                          {"a,,b", {"a", "", "b"}},
                                          {",a,", {"", "a"}},
                                          {"a b,c", {"ab", "c"}},
                                          {"'a,b',c", {"'a", "b'", "c"}},
                                          {"[a, b", {"[a, b"}},
                                          {"  ", {}},
                                          {"", {}}});
}

// Runs of blanks count as one separator, but each slash, tab or chosen character cuts by itself:
// "/usr//local/" gives an empty piece before "usr" and another before "local". A separator at the
// very end adds no piece.
TEST(VnExpressionSplit, SpaceAndCharacterSplitters) {
    checkTable(VnExpression::splitspace,
               {{"a b  c", {"a", "b", "c"}}, {" \t\n ", {}}, {"", {}}, {" x ", {"x"}}});
    checkTable(
        VnExpression::splitslash,
        {{"/usr//local/", {"", "usr", "", "local"}}, {"/", {""}}, {"", {}}, {"a/b", {"a", "b"}}});
    checkTable(VnExpression::splittab,
               {{"a\t\tb\t", {"a", "", "b"}}, {"\t", {""}}, {" a \tb", {" a ", "b"}}});

    VnStringList list;
    VnExpression::splitchar(VnString(".a..b."), '.', list);
    EXPECT_EQ(items(list), (V{"", "a", "", "b"}));
    VnStringList none;
    VnExpression::splitchar(VnString(""), '.', none);
    EXPECT_EQ(none.length(), 0);
}

// A caller that reuses a list gets the old pieces first, so it has to start with an empty list if
// it wants only the new ones.
TEST(VnExpressionSplit, CuttersAppendToWhatTheListHolds) {
    VnStringList list;
    list.push(new VnString("old"));
    VnExpression::split(VnString("a"), list);
    VnExpression::tokenize(VnString("b+c"), list);
    VnExpression::splitcomma(VnString("d"), list);
    EXPECT_EQ(items(list), (V{"old", "a", "b", "+", "c", "d"}));
}

// The cut is at the first period and blanks stay on both sides. Text without a period goes
// entirely to the left part.
TEST(VnExpressionSplit, SplitPeriod) {
    struct {
        const char* text;
        const char* left;
        const char* right;
    } cases[] = {{"a.b.c", "a", "b.c"},
                 {"abc", "abc", ""},
                 {".x", "", "x"},
                 {"", "", ""},
                 {" a . b", " a ", " b"}};
    for (const auto& c : cases) {
        VnString left, right;
        VnExpression::splitperiod(VnString(c.text), left, right);
        EXPECT_STREQ(left.value(), c.left) << c.text;
        EXPECT_STREQ(right.value(), c.right) << c.text;
    }
}

// The first separator decides. The name loses all its blanks, the value only its leading ones: " a
// b = c d " gives "ab" and "c d ". Without a separator the result is false, but the name is still
// filled in.
TEST(VnExpressionSplit, SplitEqualAndBecomes) {
    struct {
        const char* text;
        bool found;
        const char* name;
        const char* value;
    } equal[] = {{" a b = c d ", true, "ab", "c d "},
                 {"a==b", true, "a", "=b"},
                 {"=b", true, "", "b"},
                 {"a=", true, "a", ""},
                 {"a b", false, "ab", ""},
                 {"", false, "", ""}};
    for (const auto& c : equal) {
        VnString name, value;
        EXPECT_EQ(VnExpression::splitequal(VnString(c.text), name, value), c.found) << c.text;
        EXPECT_STREQ(name.value(), c.name) << c.text;
        EXPECT_STREQ(value.value(), c.value) << c.text;
    }

    struct {
        const char* text;
        bool found;
        const char* name;
        const char* value;
    } becomes[] = {{"x : y", true, "x", "y"},
                   {"x := y", true, "x", "= y"},
                   {"a:", true, "a", ""},
                   {" a b :c", true, "ab", "c"}};
    for (const auto& c : becomes) {
        VnString name, value;
        EXPECT_EQ(VnExpression::splitbecomes(VnString(c.text), name, value), c.found) << c.text;
        EXPECT_STREQ(name.value(), c.name) << c.text;
        EXPECT_STREQ(value.value(), c.value) << c.text;
    }
    // An "=" ahead of the colon makes the text no match, whereas "x := y" above matches because
    // its colon comes first.
    for (const char* text : {"a=b:c", "abc", ""}) {
        VnString name, value;
        EXPECT_FALSE(VnExpression::splitbecomes(VnString(text), name, value)) << text;
    }
}

// Two-character operators are taken before single ones, in either spelling such as "<=" and "=<",
// but "=~" is not among them. A sign is always its own token, so "1.5e+3" falls into three. Commas
// and percent signs belong to words. Quotes are removed along with the backslash that escapes a
// quote, an empty quoted text still gives a token, and an open quote runs to the end.
TEST(VnExpressionTokenize, ExpressionTokens) {
    checkTable(VnExpression::tokenize,
               {{"a<=b", {"a", "<=", "b"}},
                {"(a+b)*2", {"(", "a", "+", "b", ")", "*", "2"}},
                {"a and 'b c'", {"a", "and", "b c"}},
                {"x=~y", {"x", "=", "~y"}},
                {"1.5e+3", {"1.5e", "+", "3"}},
                {"f(x,y)", {"f", "(", "x,y", ")"}},
                {"a%b", {"a%b"}},
                {"x== -1", {"x", "==", "-", "1"}},
                {"x!=3||y", {"x", "!=", "3", "||", "y"}},
                {"a&&b&c|d!e", {"a", "&&", "b", "&", "c", "|", "d", "!", "e"}},
                {"a=<b=>c><d<<e>>f", {"a", "=<", "b", "=>", "c", "><", "d", "<<", "e", ">>", "f"}},
                {"--a", {"-", "-", "a"}},
                {"a?b:c", {"a", "?", "b", ":", "c"}},
                {"''", {""}},
                {"\"a\\\"b\"", {"a\"b"}},
                {"'abc", {"abc"}},
                {"'ab\\", {"ab\\"}},
                {"a\\b", {"a\\b"}},
                {"x\xe9y", {"x\xe9y"}},
                {"", {}},
                {" \t\r\n", {}}});
}

// A comma is a token of its own only inside square brackets. Outside them it stays in the word, as
// in "1-3,5".
TEST(VnExpressionTokenize, RangeTokens) {
    checkTable(VnExpression::rangetokenize, {{"a[1-5]b", {"a", "[", "1-5", "]", "b"}},
                                             {"1-3,5 7", {"1-3,5", "7"}},
                                             {"x[ 1 , 2 ]y", {"x", "[", "1", ",", "2", "]", "y"}},
                                             {"", {}}});
}

// Only blanks, parentheses and quotes end a word here, so the dashes in names like "done-job-7"
// remain part of them.
TEST(VnExpressionTokenize, CallbackTokens) {
    checkTable(VnExpression::callbacktokenize,
               {{"complete-work-job1-3 and (done-job-7 or failed-job-8)",
                 {"complete-work-job1-3", "and", "(", "done-job-7", "or", "failed-job-8", ")"}},
                {"a(b)c", {"a", "(", "b", ")", "c"}},
                {"'a b'c", {"a b", "c"}},
                {"\"x\\\"y\" z", {"x\"y", "z"}},
                {"a=b,c\xe9", {"a=b,c\xe9"}},
                {"", {}}});
}

// A comma stands alone only where a token would begin: "a , b" gives three tokens, "a, b" gives
// "a," and "b". Braces follow the same rule. At the start of a token they enclose one piece and
// the outer pair is removed, so "{a,{b}}c" gives "a,{b}" and "c"; within a word they are plain
// characters and a blank still cuts.
TEST(VnExpressionTokenize, ValueTokens) {
    checkTable(VnExpression::valuetokenize, {{"a,b", {"a,b"}},
                                             {"a , b", {"a", ",", "b"}},
                                             {"a, b", {"a,", "b"}},
                                             {"x='a b',y", {"x=", "a b", ",", "y"}},
                                             {"{a,{b}}c", {"a,{b}", "c"}},
                                             {"a{b}", {"a{b}"}},
                                             {"x={a b} y", {"x={a", "b}", "y"}},
                                             {"(a)", {"(", "a", ")"}},
                                             {"{a 'b", {"a 'b"}},
                                             {"'a\\'b'", {"a'b"}},
                                             {"", {}}});
}

// Runs of capitals and underscores become separate tokens, so "aBC_dE" gives "a", "BC_", "d" and
// "E". Blanks, quotes and backslashes are kept, and in each row the tokens joined together give
// the input again.
TEST(VnExpressionTokenize, CommandTokens) {
    checkTable(VnExpression::commandtokenize, {{"echo $HOME", {"echo $", "HOME"}},
                                               {"A_B cd", {"A_B", " cd"}},
                                               {"run(X)", {"run", "(", "X", ")"}},
                                               {"aBC_dE", {"a", "BC_", "d", "E"}},
                                               {"'a b' c", {"'a b'", " c"}},
                                               {"'a\\'b'", {"'a\\'b'"}},
                                               {"'abc", {"'abc"}},
                                               {"", {}}});
}
