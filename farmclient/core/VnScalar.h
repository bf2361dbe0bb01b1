#pragma once

#include "core/VnBase.h"
#include "core/VnString.h"

// One value of the farm's expression language: an integer, a float or a
// text, read from text by its form, and the rules by which the evaluator
// applies binary and unary operators to such values. A binary operation is
// carried out in the higher kind of its two operands (integer < float <
// text).
//
// No operation fails: an unknown operator gives 0 of the operation's kind,
// division by zero gives the left operand, a remainder by zero gives 0, and
// integer arithmetic wraps around in 32 bits.
class VnScalar : public VnBase {
public:
    enum { kType = 73 };
    enum Kind { kInteger = 0, kFloat = 1, kText = 2 };

    VnScalar() = default;
    explicit VnScalar(int v) : integer_(v) {}
    explicit VnScalar(float v) : kind_(kFloat), real_(v) {}
    explicit VnScalar(const VnString& text) { value(text); }

    int type() const override { return kType; }

    // An integer text becomes an integer, else a float text a float, else
    // (the empty text included) the text itself. The text field is left
    // alone for the two number kinds.
    void value(const VnString& text);
    // Makes this a text as it is, without reading a number from it (for a
    // quoted literal such as "3.0").
    void text(const VnString& text) {
        kind_ = kText;
        text_ = text;
    }

    int kind() const { return kind_; }
    // A float is truncated toward zero (NaN gives 0, values beyond the int
    // range the nearest int); a text is read as a decimal integer.
    int integervalue() const;
    float floatvalue() const;
    // Writes a number into the text field ("%d", "%f") and returns the text
    // field; the kind does not change.
    VnString& stringvalue();

    // result = a op b.
    static void eval(const VnString& op, VnScalar& a, VnScalar& b, VnScalar& result);
    // result = op a ("!", "not", "-", "--"). A text operand only makes the
    // result a text; the result's text is left as it was.
    static void eval(const VnString& op, VnScalar& a, VnScalar& result);

private:
    void setInteger(int v) {
        kind_ = kInteger;
        integer_ = v;
    }
    void setFloat(float v) {
        kind_ = kFloat;
        real_ = v;
    }

    int kind_ = kInteger;
    int integer_ = 0;
    float real_ = 0.0f;
    VnString text_;
};
