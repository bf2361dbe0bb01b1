/*
 * Checks how expression text becomes a VnExpression tree and what that tree evaluates to, in
 * infix, postfix and prefix notation. The parse tests flatten the tree with show() and compare
 * text, so both its shape and its operand slots are pinned. The eval tests parse first and then
 * pass eval() a VnScalar that receives the result. Names get their values from callbacks or a
 * reference-counted resolver, which the tests set on the root before parsing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigTestUtil.h"
#include "config/VnExpression.h"
#include "core/VnReference.h"
#include "core/VnScalar.h"

using vntest::items;

namespace {

// The tree as an s-expression: a leaf is its name, an operator node
// "(op a b)" with "_" for a missing operand.
std::string show(const VnExpression* node) {
    if (!node) {
        return "_";
    }
    // A name marks a leaf, so it is tested before the operator. A lone "+" in infix is kept as a
    // name and shows as "+", not as "(+ _ _)".
    if (node->name().length() > 0) {
        return node->name().str();
    }
    return "(" + node->op().str() + " " + show(node->a()) + " " + show(node->b()) + ")";
}

// The tree is compared even when ok is false, because a failed parse can leave a partial tree: "1
// +" in postfix fails and shows "(+ _ 1)".
struct ParseCase {
    const char* text;
    int notation;
    bool ok;
    const char* tree;
};

}  // namespace

TEST(VnExpressionParse, Precedence) {
    // A higher number binds tighter: * has 64 against 32 for +, so in a+b*c the product becomes an
    // operand of the sum. Text that is no operator gets 1, and so does NOT, since operator words
    // are case-sensitive.
    struct {
        const char* op;
        int precedence;
    } cases[] = {{",", 1024}, {";", 1024},  {"(", 256},  {")", 256}, {"--", 128},
                 {"!", 128},  {"not", 128}, {"mod", 64}, {"*", 64},  {"sub", 32},
                 {"+", 32},   {"xor", 16},  {"&", 16},   {"has", 8}, {"<>", 8},
                 {"=~", 8},   {"or", 4},    {"&&", 4},   {"rs", 2},  {"<<", 2},
                 {"min", 1},  {"max", 1},   {":", 1},    {"NOT", 1}, {"abc", 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(VnExpression::precedence(VnString(c.op)), c.precedence) << c.op;
    }
}

TEST(VnExpressionParse, TreesInEveryNotation) {
    const int in = VnExpression::infix;
    const int post = VnExpression::postfix;
    const int pre = VnExpression::prefix;
    // Operators of equal precedence nest to the right, so a-b-c means a-(b-c). With 1024 the ";"
    // takes its operands before * does. In infix a lone operand lands in b, an unclosed "(" stays
    // as a node and a stray ")" is dropped. Two names in a row fail, keeping the first in infix
    // and postfix but the last in prefix.
    const ParseCase cases[] = {
        {"a+b*c", in, true, "(+ a (* b c))"},
        {"(a+b)*c", in, true, "(* (+ a b) c)"},
        {"-a*b", in, true, "(* (-- _ a) b)"},
        {"not a and b", in, true, "(and (not _ a) b)"},
        {"a and not b or c", in, true, "(and a (or (not _ b) c))"},
        {"a << b and c", in, true, "(<< a (and b c))"},
        {"a ; b * c", in, true, "(* (; a b) c)"},
        {"a-b-c", in, true, "(- a (- b c))"},
        {"a < b == c", in, true, "(< a (== b c))"},
        {"(a+b", in, true, "(( _ (+ a b))"},
        {"a+b)", in, true, "(+ a b)"},
        {"a +", in, true, "(+ _ a)"},
        {"not", in, true, "(not _ _)"},
        {"+", in, true, "+"},
        {"and", in, true, "and"},
        {"a,b", in, true, "a,b"},
        {"NOT a", in, false, "NOT"},
        {"a", in, true, "a"},
        {"a", post, true, "a"},
        {"a", pre, true, "a"},
        {"a b", in, false, "a"},
        {"a b", post, false, "a"},
        {"a b", pre, false, "b"},
        {"7 3 -", post, true, "(- 7 3)"},
        {"2 3 4 * +", post, true, "(+ 2 (* 3 4))"},
        {"a not", post, true, "(not _ a)"},
        {"+", post, false, "(+ _ _)"},
        {"1 +", post, false, "(+ _ 1)"},
        {"( )", post, false, "("},
        {"- 7 3", pre, true, "(- 7 3)"},
        {"+ 2 * 3 4", pre, true, "(+ 2 (* 3 4))"},
        {"not 0", pre, true, "(not _ 0)"},
        {"- 1", pre, false, "(- 1 _)"},
    };
    for (const ParseCase& c : cases) {
        VnExpression root;
        EXPECT_EQ(root.parse(VnString(c.text), c.notation), c.ok)
            << c.text << " notation " << c.notation;
        EXPECT_EQ(show(&root), c.tree) << c.text << " notation " << c.notation;
        // Malformed text is reported by the return value alone; the message stays empty even for
        // the rows that fail.
        EXPECT_EQ(root.parseerror().length(), 0) << c.text;
    }
}

TEST(VnExpressionParse, NothingToParseLeavesTheRootAlone) {
    for (const char* text : {"", "()", "  "}) {
        VnExpression root;
        root.name("keep");
        EXPECT_FALSE(root.parse(VnString(text))) << text;
        EXPECT_STREQ(root.name().value(), "keep") << text;
    }
}

TEST(VnExpressionParse, ReparsingReplacesTheTree) {
    VnExpression root;
    ASSERT_TRUE(root.parse(VnString("a+b*c")));
    // The second tree has three nodes against five, so a leftover from the first parse would show
    // in the string.
    ASSERT_TRUE(root.parse(VnString("x-y")));
    EXPECT_EQ(show(&root), "(- x y)");
}

TEST(VnExpressionParse, DeepNestingIsRefused) {
    // Closed parentheses build no nodes, so any number of them is fine.
    std::string paren = std::string(20000, '(') + "a" + std::string(20000, ')');
    VnExpression ok;
    EXPECT_TRUE(ok.parse(VnString(paren.c_str())));
    EXPECT_EQ(show(&ok), "a");

    // Each text needs a long chain of nodes: signs nest through their operand, unclosed
    // parentheses stay as nodes, and 1+1+1 grows to the right. Code that recurses once per level,
    // as show() does, could run out of stack on such a tree.
    const std::string deep[] = {
        std::string(20000, '-') + "1",
        std::string(5000, '(') + "a",
        [] {
            std::string s = "1";
            for (int i = 0; i < 3000; ++i) {
                s += "+1";
            }
            return s;
        }(),
    };
    for (const std::string& text : deep) {
        for (int notation : {VnExpression::infix, VnExpression::prefix}) {
            VnExpression root;
            EXPECT_FALSE(root.parse(VnString(text.c_str()), notation));
            if (notation == VnExpression::infix) {
                EXPECT_NE(root.parseerror().str().find("nested deeper"), std::string::npos);
            }
        }
    }
    // In postfix each "not" wraps the tree built so far, so the chain grows upward from the leaf.
    std::string post = "1";
    for (int i = 0; i < 3000; ++i) {
        post += " not";
    }
    VnExpression root;
    EXPECT_FALSE(root.parse(VnString(post.c_str()), VnExpression::postfix));
    EXPECT_GT(root.parseerror().length(), 0);

    // Just within the limit still works and evaluates.
    std::string edge = std::string(VnExpression::maxDepth - 1, '-') + "1";
    VnExpression fits;
    ASSERT_TRUE(fits.parse(VnString(edge.c_str())));
    VnScalar result;
    fits.eval(result);
    EXPECT_EQ(result.integervalue(), (VnExpression::maxDepth - 1) % 2 ? -1 : 1);
}

TEST(VnExpressionEval, FarmExamples) {
    // Comparing text also pins the number format. 7-2-1 is 7-(2-1) = 6 because of the right
    // nesting. Integer division cuts toward zero, so -7 / 2 is -3. 2 < 10 must compare as numbers,
    // since as text "2" sorts after "10".
    struct {
        const char* text;
        int notation;
        const char* result;
    } cases[] = {
        {"1 + 2 * 3 - 4", VnExpression::infix, "3"}, {"7-2-1", VnExpression::infix, "6"},
        {"7 / 2", VnExpression::infix, "3"},         {"2 < 10", VnExpression::infix, "1"},
        {"abc == abc", VnExpression::infix, "1"},    {"b in 'a,b,c'", VnExpression::infix, "1"},
        {"d in 'a,b,c'", VnExpression::infix, "0"},  {"not 0", VnExpression::infix, "1"},
        {"-7 / 2", VnExpression::infix, "-3"},       {"2.5 + 1", VnExpression::infix, "3.500000"},
        {"7 3 -", VnExpression::postfix, "4"},       {"2 3 4 * +", VnExpression::postfix, "14"},
        {"- 7 3", VnExpression::prefix, "4"},        {"+ 2 * 3 4", VnExpression::prefix, "14"},
        {"not 0", VnExpression::prefix, "1"},
    };
    for (const auto& c : cases) {
        VnExpression root;
        ASSERT_TRUE(root.parse(VnString(c.text), c.notation)) << c.text;
        VnScalar result;
        root.eval(result);
        EXPECT_STREQ(result.stringvalue().value(), c.result) << c.text;
    }
}

TEST(VnExpressionEval, MissingOperandsLeaveTheResultAlone) {
    for (const char* text : {"a +", "not", "(a+b"}) {
        VnExpression root;
        ASSERT_TRUE(root.parse(VnString(text))) << text;
        // parse() accepts these texts, so its success does not promise a value. The preset 42
        // reveals whether eval() wrote anything.
        VnScalar result(42);
        root.eval(result);
        EXPECT_EQ(result.integervalue(), 42) << text;
    }
}

namespace {

void valueOf(const VnString& name, VnString& out) {
    if (name == VnString("x")) {
        out = "5";
    } else if (name == VnString("y")) {
        out = "2";
    } else {
        out = name;
    }
}

// Literals are leaves too, so the check sees them as well.
bool onlyXY(const VnString& name) {
    return name == VnString("x") || name == VnString("y") || name.isinteger();
}

// A resolver that knows a few variables and counts its deletion.
class Resolver : public VnReference {
public:
    explicit Resolver(bool* deleted) : deleted_(deleted) {}
    ~Resolver() override { *deleted_ = true; }
    void value(const VnString& name, VnString& out) override {
        if (name == VnString("n")) {
            out = "10";
        } else {
            out = name;
        }
    }
    bool valid(const VnString& name) override { return name != VnString("bad"); }
    bool variable(const VnString& name) override { return !name.isinteger(); }

private:
    bool* deleted_;
};

}  // namespace

TEST(VnExpressionEval, CallbacksResolveNames) {
    VnExpression root;
    root.valuereq(valueOf);
    root.validreq(onlyXY);
    ASSERT_TRUE(root.parse(VnString("x * y + 1")));
    VnScalar result;
    root.eval(result);
    // x is 5 and y is 2, so the sum is 5 * 2 + 1.
    EXPECT_EQ(result.integervalue(), 11);
    EXPECT_TRUE(root.isvalid());

    VnExpression other;
    other.validreq(onlyXY);
    ASSERT_TRUE(other.parse(VnString("x + z")));
    EXPECT_FALSE(other.isvalid());
    // A fixed value makes a leaf valid whatever its name.
    other.b()->value(VnString("3"));
    EXPECT_TRUE(other.isvalid());
}

TEST(VnExpressionEval, SharedResolverIsCountedPerNode) {
    bool deleted = false;
    Resolver* ref = new Resolver(&deleted);
    {
        VnExpression root;
        root.reference(ref);
        EXPECT_EQ(ref->count(), 1);
        ASSERT_TRUE(root.parse(VnString("a+b")));
        // The root and its two leaves hold one count each.
        EXPECT_EQ(ref->count(), 3);
        // Handing the same resolver again must neither lose nor add counts.
        root.reference(ref);
        EXPECT_EQ(ref->count(), 3);
        EXPECT_FALSE(deleted);
    }
    // The test never deletes ref itself: the nodes share ownership, and the last one to go frees
    // it.
    EXPECT_TRUE(deleted);

    deleted = false;
    Resolver* ref2 = new Resolver(&deleted);
    VnExpression root;
    root.valuereq(valueOf);
    root.reference(ref2);
    // The resolver gives 10 for n, so taking the callback's 5 for x would yield 10 * 2 - 5 = 15.
    ASSERT_TRUE(root.parse(VnString("n * 2 - x")));
    VnScalar result;
    root.eval(result);
    // The resolver wins over the callback: x resolves to the text "x".
    EXPECT_EQ(result.integervalue(), 0);
    VnStringList vars;
    root.variables(vars);
    // The order matters here: x, the right operand of the root, comes before n, which sits deeper
    // on the left. The 2 is left out because variable() rejects integers.
    EXPECT_EQ(items(vars), (std::vector<std::string>{"x", "n"}));

    VnExpression invalid;
    bool deleted3 = false;
    invalid.reference(new Resolver(&deleted3));
    ASSERT_TRUE(invalid.parse(VnString("not bad")));
    EXPECT_FALSE(invalid.isvalid());
}

TEST(VnExpressionParse, EntryPointsForCallbacksAndValues) {
    VnExpression cb;
    // Dashes belong to the names here, so complete-work-job1-3 is one leaf and not a chain of
    // subtractions.
    cb.callbackparse(VnString("complete-work-job1-3 and (done-job-7 or failed-job-8)"));
    EXPECT_EQ(show(&cb), "(and complete-work-job1-3 (or done-job-7 failed-job-8))");

    VnExpression value;
    value.valueparse(VnString("{a b} + 'c d'"));
    // Braces and quotes group text with spaces and are stripped, so the two leaves are "a b" and
    // "c d".
    EXPECT_EQ(show(&value), "(+ a b c d)");
}

TEST(VnExpressionParse, DisplayPrintsOneLinePerNode) {
    VnExpression root;
    ASSERT_TRUE(root.parse(VnString("a+b*c")));
    testing::internal::CaptureStdout();
    root.display(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "+\n  a\n  *\n    b\n    c\n");
}
