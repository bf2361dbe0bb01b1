/*
 * Evaluates the operators of the expression language on integers, floats and texts. Assigning a
 * text settles the kind of the value; a binary operator then works in the higher kind of its two
 * operands, so integer arithmetic needs two integers and one text operand makes the operation
 * textual. Operators arrive as text and are matched by spelling, and a binary one that the chosen
 * kind does not know gives 0.
 */
#include "core/VnScalar.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "config/VnExpression.h"
#include "core/VnStringList.h"

namespace {

// strcmp stops at the first zero byte, so the length test is what rejects an operator with more
// bytes behind one.
bool is(const VnString& op, const char* name) {
    return std::strcmp(op.value(), name) == 0 && op.length() == static_cast<int>(std::strlen(name));
}

template <typename... Names>
bool isAny(const VnString& op, Names... names) {
    return (is(op, names) || ...);
}

// True when the comma list holds the item (the expression language's list
// splitter: items trimmed, quoted parts and brace groups kept whole).
bool listHolds(const VnString& list, const VnString& item) {
    VnStringList items;
    VnExpression::split(list, items);
    return items.find(item) >= 0;
}

// Two's complement wrap-around without signed overflow.
int wrap(uint32_t v) {
    return static_cast<int>(v);
}

// Arithmetic runs on the unsigned copies so that overflow wraps: 2147483647 + 1 gives -2147483648.
// Comparisons and logical operators give 1 or 0.
int integerOp(const VnString& op, int x, int y) {
    const uint32_t ux = static_cast<uint32_t>(x);
    const uint32_t uy = static_cast<uint32_t>(y);
    if (isAny(op, "/", "div")) {
        // Division by zero does not trap but hands back the dividend: 7 / 0 is 7, while 7 % 0
        // below is 0.
        if (y == 0) {
            return x;
        }
        if (y == -1) {
            return wrap(0u - ux);  // INT_MIN / -1 wraps to INT_MIN
        }
        return x / y;
    }
    if (isAny(op, "%", "mod")) {
        // Any remainder by -1 is 0, and it must be answered here because INT_MIN % -1 is undefined
        // in C++.
        if (y == 0 || y == -1) {
            return 0;
        }
        return x % y;
    }
    if (isAny(op, "*", "mul"))
        return wrap(ux * uy);
    if (isAny(op, "^", "xor"))
        return x ^ y;
    if (isAny(op, "+", "add"))
        return wrap(ux + uy);
    if (isAny(op, "-", "sub"))
        return wrap(ux - uy);
    if (is(op, "&"))
        return x & y;
    if (is(op, "|"))
        return x | y;
    if (isAny(op, "&&", "and"))
        return x != 0 && y != 0;
    if (isAny(op, "||", "or"))
        return x != 0 || y != 0;
    // Only the low five bits of the count are used, since shifting 32 bits by 32 or more is
    // undefined: 1 << 33 gives 2.
    if (isAny(op, "<<", "ls"))
        return wrap(ux << (uy & 31u));
    // A negative x is complemented, shifted and complemented back, which rounds down: for -5 >> 1,
    // ~(-5) is 4, 4 >> 1 is 2 and ~2 is -3.
    if (isAny(op, ">>", "rs")) {
        const unsigned s = uy & 31u;
        // Arithmetic shift spelt out: the sign bit is copied in.
        return x >= 0 ? wrap(ux >> s) : wrap(~(~ux >> s));
    }
    if (isAny(op, "=", "==", "eq"))
        return x == y;
    if (isAny(op, "!=", "ne", "<>"))
        return x != y;
    if (isAny(op, "<", "lt"))
        return x < y;
    if (isAny(op, ">", "gt"))
        return x > y;
    if (isAny(op, "<=", "le"))
        return x <= y;
    if (isAny(op, ">=", "ge"))
        return x >= y;
    // A lone integer acts as a list of one item, so membership is equality.
    if (isAny(op, "in", "has"))
        return x == y;
    if (is(op, "max"))
        return x > y ? x : y;
    if (is(op, "min"))
        return x < y ? x : y;
    return 0;
}

float floatOp(const VnString& op, float p, float q) {
    // Follows the integer rule for a zero divisor: the dividend comes back instead of an infinity.
    if (isAny(op, "/", "div"))
        return q == 0.0f ? p : p / q;
    if (isAny(op, "*", "mul"))
        return p * q;
    if (isAny(op, "+", "add"))
        return p + q;
    if (isAny(op, "-", "sub"))
        return p - q;
    if (isAny(op, "&&", "and"))
        return (p != 0.0f && q != 0.0f) ? 1.0f : 0.0f;
    if (isAny(op, "||", "or"))
        return (p != 0.0f || q != 0.0f) ? 1.0f : 0.0f;
    if (isAny(op, "=", "==", "eq", "in", "has"))
        return p == q ? 1.0f : 0.0f;
    if (isAny(op, "!=", "ne"))
        return p != q ? 1.0f : 0.0f;
    if (isAny(op, "<", "lt"))
        return p < q ? 1.0f : 0.0f;
    if (isAny(op, ">", "gt"))
        return p > q ? 1.0f : 0.0f;
    if (isAny(op, "<=", "le"))
        return p <= q ? 1.0f : 0.0f;
    if (isAny(op, ">=", "ge"))
        return p >= q ? 1.0f : 0.0f;
    if (is(op, "max"))
        return p > q ? p : q;
    if (is(op, "min"))
        return p < q ? p : q;
    return 0.0f;
}

}  // namespace

void VnScalar::value(const VnString& text) {
    // Integer is tried before float, so "12" becomes an integer and not 12.0. An empty text skips
    // both tests and stays text.
    if (text.length() > 0 && text.isinteger()) {
        setInteger(text.integervalue());
    } else if (text.length() > 0 && text.isfloat()) {
        setFloat(text.floatvalue());
    } else {
        kind_ = kText;
        text_ = text;
    }
}

int VnScalar::integervalue() const {
    switch (kind_) {
        case kInteger:
            return integer_;
        case kFloat:
            // Converting a float outside the int range is undefined; clamp.
            if (std::isnan(real_)) {
                return 0;
            }
            // The limit is 2^31 because INT32_MAX has no exact float form; the largest float below
            // the limit still fits an int.
            if (real_ >= 2147483648.0f) {
                return INT32_MAX;
            }
            if (real_ <= -2147483648.0f) {
                return INT32_MIN;
            }
            return static_cast<int>(real_);
        default:
            return text_.integervalue();
    }
}

float VnScalar::floatvalue() const {
    switch (kind_) {
        case kInteger:
            return static_cast<float>(integer_);
        case kFloat:
            return real_;
        default:
            return text_.floatvalue();
    }
}

// For a number, text_ is rewritten on every call, so the returned reference shows the value as of
// the latest call. The float 1.5 reads "1.500000".
VnString& VnScalar::stringvalue() {
    if (kind_ == kInteger) {
        text_ = integer_;
    } else if (kind_ == kFloat) {
        // "%f" of the largest float needs 46 characters.
        char buf[64];
        std::snprintf(buf, sizeof buf, "%f", static_cast<double>(real_));
        text_ = buf;
    }
    return text_;
}

void VnScalar::eval(const VnString& op, VnScalar& a, VnScalar& b, VnScalar& result) {
    // The kinds are ordered, so the larger one can hold both operands: 3 + 0.5 is worked out as
    // floats and gives 3.5.
    const int kind = a.kind_ > b.kind_ ? a.kind_ : b.kind_;
    if (kind == kInteger) {
        result.setInteger(integerOp(op, a.integer_, b.integer_));
        return;
    }
    if (kind == kFloat) {
        result.setFloat(floatOp(op, a.floatvalue(), b.floatvalue()));
        return;
    }
    // Copies: result may be a or b.
    const VnString s = a.stringvalue();
    // Numbers take part in their printed form here, so a float 1.5 is compared or looked up as
    // "1.500000".
    const VnString t = b.stringvalue();
    int r = 0;
    if (isAny(op, "=", "==", "eq")) {
        r = s == t;
    } else if (isAny(op, "and", "&&")) {
        // Both operands are read as integers before result is written, which matters when result
        // is one of them.
        r = a.integervalue() != 0 && b.integervalue() != 0;
    } else if (isAny(op, "!=", "ne")) {
        r = s != t;
    } else if (is(op, "in")) {
        // The two operators mirror each other: "a" in "a,b" and "a,b" has "a" both give 1.
        r = listHolds(t, s);
    } else if (is(op, "has")) {
        r = listHolds(s, t);
    }
    result.setInteger(r);
}

void VnScalar::eval(const VnString& op, VnScalar& a, VnScalar& result) {
    const bool negate = isAny(op, "!", "not");
    const bool minus = isAny(op, "-", "--");
    switch (a.kind_) {
        case kInteger: {
            const int x = a.integer_;
            // Negating through unsigned keeps INT_MIN defined: it wraps to itself. An operator
            // that is neither a negation nor a minus gives 0.
            result.setInteger(negate ? x == 0 : minus ? wrap(0u - static_cast<uint32_t>(x)) : 0);
            break;
        }
        case kFloat: {
            const float p = a.real_;
            result.setFloat(negate ? (p == 0.0f ? 1.0f : 0.0f) : minus ? -p : 0.0f);
            break;
        }
        default:
            result.kind_ = kText;
            break;
    }
}
