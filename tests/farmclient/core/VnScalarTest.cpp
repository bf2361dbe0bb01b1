/*
 * Checks VnScalar, a value that is an integer (kind 0), a float (kind 1) or a text (kind 2), and
 * the operators that eval applies to it by name. Small helpers build operands and return the
 * result of one eval call, so the tables need just an operator, its operands and the expected
 * value. The kinds of the operands choose the rules: two integers use 32-bit arithmetic, a float
 * with a number uses float arithmetic, and a text on either side uses text rules. The same
 * operator name can therefore give different results per kind.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "core/VnScalar.h"

namespace {

// The constructor picks the kind from the text, so "7" becomes an integer here.
VnScalar parsed(const char* text) {
    return VnScalar(VnString(text));
}

// text() stores a text even when it looks like a number, which the comparisons of a number with
// "3.0" or "7" as text depend on.
VnScalar literal(const char* text) {
    VnScalar s;
    s.text(VnString(text));
    return s;
}

// Operands are taken by value so that callers can pass temporaries and eval works on copies.
VnScalar binary(const char* op, VnScalar a, VnScalar b) {
    VnScalar result;
    VnScalar::eval(VnString(op), a, b, result);
    return result;
}

// Starts from a fresh result, which matters for text operands: eval then leaves the previous
// content of the result in place.
VnScalar unary(const char* op, VnScalar a) {
    VnScalar result;
    VnScalar::eval(VnString(op), a, result);
    return result;
}

}  // namespace

TEST(VnScalarTest, ValueReadsTheKindFromTheText) {
    struct Case {
        const char* text;
        int kind;
    };
    // A lone "-" counts as an integer, while a "+" in front makes the value a float, even in "+5".
    // An exponent, a leading blank or a second point makes it a text.
    const Case cases[] = {{"42", 0},  {"-7", 0}, {"007", 0}, {"-", 0},    {"2.5", 1},
                          {".5", 1},  {"5.", 1}, {"+", 1},   {"+5", 1},   {"1e5", 2},
                          {"abc", 2}, {"", 2},   {" 5", 2},  {"1.2.3", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsed(c.text).kind(), c.kind);
    }
    EXPECT_EQ(parsed("42").integervalue(), 42);
    EXPECT_FLOAT_EQ(parsed("2.5").floatvalue(), 2.5f);
    VnScalar empty = parsed("");
    EXPECT_EQ(empty.integervalue(), 0);
    EXPECT_EQ(std::string(empty.stringvalue().value()), "");
    EXPECT_EQ(VnScalar().type(), 73);
}

TEST(VnScalarTest, ConversionsBetweenKinds) {
    EXPECT_EQ(VnScalar(-2.9f).integervalue(), -2);
    EXPECT_EQ(VnScalar(2.9f).integervalue(), 2);
    EXPECT_FLOAT_EQ(VnScalar(3).floatvalue(), 3.0f);
    // A text converts by the number at its start. So "1e2", although its kind is text, still gives
    // 100 as a float.
    EXPECT_EQ(parsed("12abc").integervalue(), 12);
    EXPECT_FLOAT_EQ(parsed("1e2").floatvalue(), 100.0f);
    VnScalar i(-12);
    EXPECT_EQ(std::string(i.stringvalue().value()), "-12");
    // Asking for the text form does not turn the integer into a text.
    EXPECT_EQ(i.kind(), 0);
    VnScalar f(3.0f);
    EXPECT_EQ(std::string(f.stringvalue().value()), "3.000000");
    // Floats outside the int range clamp instead of being undefined.
    EXPECT_EQ(VnScalar(1e20f).integervalue(), INT_MAX);
    EXPECT_EQ(VnScalar(-1e20f).integervalue(), INT_MIN);
    EXPECT_EQ(VnScalar(std::nanf("")).integervalue(), 0);
    VnScalar huge(3.4e38f);
    // 3.4e38 has 39 digits before the point, and the point with six decimals follows, so the text
    // form must not be cut to a short fixed length.
    EXPECT_GT(huge.stringvalue().length(), 39);
}

TEST(VnScalarTest, IntegerOperatorTable) {
    struct Case {
        const char* op;
        int x, y, expected;
    };
    // Division by zero returns the left operand, and the remainder by zero is 0. Quotients round
    // towards zero and the remainder takes the sign of the left side. Shift counts use their low
    // five bits: 33 acts as 1 and -1 as 31, which moves a 1 into the sign bit. On numbers, "in"
    // and "has" mean equality. Names are case-sensitive, and an unknown one gives 0. INT_MIN / -1
    // needs its own care because the true quotient, 2147483648, does not fit and the plain
    // division is undefined in C++.
    const Case cases[] = {
        {"/", 7, 2, 3},
        {"div", -7, 2, -3},
        {"/", 5, 0, 5},
        {"%", -7, 2, -1},
        {"mod", 7, 3, 1},
        {"%", 5, 0, 0},
        {"*", 6, 7, 42},
        {"mul", -3, 3, -9},
        {"^", 6, 3, 5},
        {"xor", 6, 3, 5},
        {"+", 2, 3, 5},
        {"add", -2, 3, 1},
        {"-", 2, 3, -1},
        {"sub", 2, 3, -1},
        {"&", 6, 3, 2},
        {"|", 6, 3, 7},
        {"&&", 2, 3, 1},
        {"and", 2, 0, 0},
        {"||", 0, 3, 1},
        {"or", 0, 0, 0},
        {"<<", 1, 33, 2},
        {"ls", 1, 4, 16},
        {">>", -16, 2, -4},
        {"rs", 16, 34, 4},
        {"<<", 1, -1, INT_MIN},
        {"=", 3, 3, 1},
        {"==", 3, 4, 0},
        {"eq", 3, 3, 1},
        {"!=", 3, 4, 1},
        {"ne", 3, 3, 0},
        {"<>", 3, 4, 1},
        {"<", 3, 4, 1},
        {"lt", 4, 3, 0},
        {">", 4, 3, 1},
        {"gt", 3, 4, 0},
        {"<=", 3, 3, 1},
        {"le", 4, 3, 0},
        {">=", 3, 3, 1},
        {"ge", 3, 4, 0},
        {"in", 3, 3, 1},
        {"has", 3, 4, 0},
        {"max", 10, 3, 10},
        {"min", 10, 3, 3},
        {"nonsense", 1, 2, 0},
        {"ADD", 1, 2, 0},
        {"", 1, 2, 0},
        // 32-bit wrap-around instead of overflow.
        {"+", INT_MAX, 1, INT_MIN},
        {"-", INT_MIN, 1, INT_MAX},
        {"*", 65536, 65536, 0},
        {"/", INT_MIN, -1, INT_MIN},
        {"%", INT_MIN, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.x) + " " + std::to_string(c.y));
        const VnScalar r = binary(c.op, VnScalar(c.x), VnScalar(c.y));
        EXPECT_EQ(r.kind(), 0);
        EXPECT_EQ(r.integervalue(), c.expected);
    }
}

TEST(VnScalarTest, FloatOperatorTable) {
    struct Case {
        const char* op;
        float p, q, expected;
    };
    // Comparisons and logic also return floats, 1.0 or 0.0. Remainder, bit and shift operators
    // have no float form and give 0, and so does "<>", although "!=" works: 7 <> 2 is 1 for
    // integers but 0 here.
    const Case cases[] = {
        {"/", 5.0f, 0.0f, 5.0f},   {"div", 7.0f, 2.0f, 3.5f}, {"*", 1.5f, 2.0f, 3.0f},
        {"+", 2.5f, 1.0f, 3.5f},   {"sub", 2.5f, 1.0f, 1.5f}, {"&&", 2.0f, 0.5f, 1.0f},
        {"and", 2.0f, 0.0f, 0.0f}, {"||", 0.0f, 0.5f, 1.0f},  {"or", 0.0f, 0.0f, 0.0f},
        {"=", 1.5f, 1.5f, 1.0f},   {"in", 1.5f, 1.5f, 1.0f},  {"has", 1.5f, 2.5f, 0.0f},
        {"!=", 1.5f, 2.5f, 1.0f},  {"ne", 1.5f, 1.5f, 0.0f},  {"<", 1.0f, 2.0f, 1.0f},
        {"gt", 1.0f, 2.0f, 0.0f},  {"<=", 2.0f, 2.0f, 1.0f},  {"ge", 1.0f, 2.0f, 0.0f},
        {"max", 1.0f, 2.0f, 2.0f}, {"min", 1.0f, 2.0f, 1.0f}, {"%", 7.0f, 2.0f, 0.0f},
        {"^", 7.0f, 2.0f, 0.0f},   {"&", 7.0f, 2.0f, 0.0f},   {"<<", 7.0f, 2.0f, 0.0f},
        {"<>", 7.0f, 2.0f, 0.0f},  {"rs", 7.0f, 2.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        const VnScalar r = binary(c.op, VnScalar(c.p), VnScalar(c.q));
        EXPECT_EQ(r.kind(), 1);
        EXPECT_FLOAT_EQ(r.floatvalue(), c.expected);
    }
    // Mixed kinds are carried out as floats.
    EXPECT_FLOAT_EQ(binary("/", VnScalar(5.0f), VnScalar(0)).floatvalue(), 5.0f);
    EXPECT_FLOAT_EQ(binary("+", VnScalar(2.5f), VnScalar(1)).floatvalue(), 3.5f);
    // One float operand is enough to lose the remainder operator: 7 % 2 is 1 for integers and 0
    // here.
    const VnScalar mod = binary("%", VnScalar(7), VnScalar(2.0f));
    EXPECT_EQ(mod.kind(), 1);
    EXPECT_FLOAT_EQ(mod.floatvalue(), 0.0f);
}

TEST(VnScalarTest, TextOperatorTable) {
    struct Case {
        const char* op;
        const char* s;
        const char* t;
        int expected;
    };
    // For "in" the right side is a comma list whose items are trimmed; quotes and braces keep
    // inner commas together, and a missing closing one is treated as present. "has" is the same
    // test with the sides swapped. An empty text matches the empty item in "a,,b", but an empty
    // list has no items at all. "&&" goes by the leading numbers, 12 and 3 in the row that holds.
    // Ordering and "max" give 0 for texts.
    const Case cases[] = {
        {"=", "abc", "abc", 1},     {"==", "abc", "abd", 0},
        {"eq", "", "", 1},          {"!=", "abc", "abd", 1},
        {"ne", "abc", "abc", 0},    {"and", "abc", "1", 0},
        {"&&", "12x", "3y", 1},     {"in", "x", "x,y", 1},
        {"in", "y", " x , y ", 1},  {"in", "z", "x,y", 0},
        {"in", "", "a,,b", 1},      {"in", "'b,c'", "a,'b,c'", 1},
        {"in", "b", "a,'b,c'", 0},  {"in", "{d,{e,f}}", "a,{d,{e,f}}", 1},
        {"in", "'abc'", "'abc", 1}, {"in", "{abc}", "{abc", 1},
        {"in", "", "", 0},          {"has", "x,y", "y", 1},
        {"has", "x,y", "z", 0},     {"<", "a", "b", 0},
        {"||", "a", "b", 0},        {"max", "a", "b", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.s) + " " + c.op + " " + c.t);
        const VnScalar r = binary(c.op, parsed(c.s), parsed(c.t));
        EXPECT_EQ(r.kind(), 0);
        EXPECT_EQ(r.integervalue(), c.expected);
    }
    // A number against a text compares the number's text form.
    EXPECT_EQ(binary("=", VnScalar(3.0f), literal("3.0")).integervalue(), 0);
    EXPECT_EQ(binary("=", VnScalar(3.0f), literal("3.000000")).integervalue(), 1);
    EXPECT_EQ(binary("==", literal("7"), VnScalar(7)).integervalue(), 1);
    EXPECT_EQ(binary("=", VnScalar(3.0f), parsed("3.000000x")).integervalue(), 0);
    EXPECT_EQ(binary("=", VnScalar(3), parsed("3x")).integervalue(), 0);
    EXPECT_EQ(binary("in", VnScalar(3), parsed("x, 3 ,y")).integervalue(), 1);
}

// The result may be the same object as an operand, so eval must finish reading both sides before
// it writes. In the second case the list even changes from text to integer, and storing the kind
// too early would lose its items.
TEST(VnScalarTest, ResultMayBeAnOperand) {
    VnScalar a(7);
    VnScalar b(2);
    VnScalar::eval(VnString("-"), a, b, a);
    EXPECT_EQ(a.integervalue(), 5);
    VnScalar s = parsed("x");
    VnScalar list = parsed("x,y");
    VnScalar::eval(VnString("in"), s, list, list);
    EXPECT_EQ(list.kind(), 0);
    EXPECT_EQ(list.integervalue(), 1);
}

TEST(VnScalarTest, UnaryOperators) {
    EXPECT_EQ(unary("!", VnScalar(0)).integervalue(), 1);
    EXPECT_EQ(unary("not", VnScalar(5)).integervalue(), 0);
    EXPECT_EQ(unary("-", VnScalar(5)).integervalue(), -5);
    // The negation of INT_MIN does not fit an int and wraps back to INT_MIN.
    EXPECT_EQ(unary("--", VnScalar(INT_MIN)).integervalue(), INT_MIN);
    // "~" is not a known operator and gives 0, not the bitwise complement -6.
    EXPECT_EQ(unary("~", VnScalar(5)).integervalue(), 0);
    EXPECT_EQ(unary("~", VnScalar(5)).kind(), 0);

    EXPECT_FLOAT_EQ(unary("!", VnScalar(0.0f)).floatvalue(), 1.0f);
    EXPECT_FLOAT_EQ(unary("not", VnScalar(0.5f)).floatvalue(), 0.0f);
    EXPECT_FLOAT_EQ(unary("-", VnScalar(0.5f)).floatvalue(), -0.5f);
    const VnScalar other = unary("?", VnScalar(0.5f));
    EXPECT_EQ(other.kind(), 1);
    EXPECT_FLOAT_EQ(other.floatvalue(), 0.0f);

    // A text operand only turns the result into a text.
    VnScalar a = parsed("abc");
    VnScalar result = parsed("kept");
    VnScalar::eval(VnString("-"), a, result);
    EXPECT_EQ(result.kind(), 2);
    EXPECT_EQ(std::string(result.stringvalue().value()), "kept");
    // With a new result there is no earlier content to keep, so the text comes out empty.
    VnScalar fresh = unary("!", parsed("abc"));
    EXPECT_EQ(fresh.kind(), 2);
    EXPECT_EQ(fresh.stringvalue().length(), 0);
}
