#pragma once

// The farm expression language: a tree node that parses infix, prefix or
// postfix expression texts and evaluates them to a scalar, plus the family of
// static text cutters (list splitters and tokenizers) that the rest of the
// client library uses for flag lists, frame ranges, callback triggers,
// property values and the like.
//
// The cutters are pure functions of their input: they keep no state, report
// no errors and always append to the output they are given, never clearing
// it first.

#include "core/VnPack.h"
#include "core/VnString.h"

class VnReference;
class VnScalar;
class VnStringHash;
class VnStringList;

class VnExpression : public VnPack {
public:
    // Supplies the value text of a name that has no fixed value.
    typedef void (*ValueCallback)(const VnString& name, VnString& value);
    // Says whether a name may be used in an expression.
    typedef bool (*ValidCallback)(const VnString& name);

    // Notation numbers of _parse and parse.
    static constexpr int infix = 0;
    static constexpr int postfix = 1;
    static constexpr int prefix = 2;

    // Trees deeper than this are refused by the parser: every walk over a
    // tree (evaluation, validity, printing, destruction) recurses once per
    // level, and a hostile text such as ten thousand minus signs must not be
    // able to exhaust the stack.
    static constexpr int maxDepth = 1000;

    VnExpression();
    ~VnExpression() override;
    VnExpression(const VnExpression&) = delete;
    VnExpression& operator=(const VnExpression&) = delete;

    enum { kType = 65 };
    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("expression"); }
    // An expression has no package form.
    void encode() override {}
    void decode() override {}
    void encodeXML() override {}
    void decodeXML() override {}

    const VnString& op() const { return _op; }
    void op(const VnString& text) { _op = text; }
    const VnString& value() const { return _value; }
    void value(const VnString& text) { _value = text; }
    const VnString& name() const { return _name; }
    void name(const VnString& text) { _name = text; }
    VnExpression* a() const { return _a; }
    // Takes ownership; a former subtree is not deleted.
    void a(VnExpression* node) { _a = node; }
    VnExpression* b() const { return _b; }
    void b(VnExpression* node) { _b = node; }

    void validreq(ValidCallback fn);
    void valuereq(ValueCallback fn);
    // Shares the resolver with this node and every node below, counting it
    // once per node; the last node to let go deletes it.
    void reference(VnReference* ref);
    VnReference* reference() const { return _reference; }

    static int precedence(const VnString& op);
    static bool isoperator(const VnString& token);
    static bool isunary(const VnString& op);

    bool parse(const VnString& text, int notation = infix);
    bool _parse(VnStringList& tokens, int notation);
    void callbackparse(const VnString& text);
    void valueparse(const VnString& text);
    // Why the last parse on this node failed, empty when it did not fail or
    // failed for an ordinary reason (no operand, a missing operand).
    const VnString& parseerror() const { return _parseerror; }

    bool isvalid() const;
    void variables(VnStringList& list) const;
    void eval(VnScalar& result) const;
    void display(int indent) const;

    // Text cutters.
    static void split(const VnString& text, VnStringList& list);
    static VnStringList* split(const VnString& text);
    static void split(const VnString& text, VnStringHash& hash);
    static void splitcomma(const VnString& text, VnStringList& list);
    static void splitspace(const VnString& text, VnStringList& list);
    static void splitchar(const VnString& text, char separator, VnStringList& list);
    static void splittab(const VnString& text, VnStringList& list);
    static void splitslash(const VnString& text, VnStringList& list);
    static void splitperiod(const VnString& text, VnString& left, VnString& right);
    static bool splitequal(const VnString& text, VnString& name, VnString& value);
    static bool splitbecomes(const VnString& text, VnString& name, VnString& value);
    static void tokenize(const VnString& text, VnStringList& list);
    static void rangetokenize(const VnString& text, VnStringList& list);
    static void callbacktokenize(const VnString& text, VnStringList& list);
    static void valuetokenize(const VnString& text, VnStringList& list);
    static void commandtokenize(const VnString& text, VnStringList& list);

private:
    VnExpression* _newnode() const;
    void _release();

    VnString _op;
    VnExpression* _a = nullptr;
    VnExpression* _b = nullptr;
    VnString _value;
    VnString _name;
    ValueCallback _valuecb = nullptr;
    ValidCallback _validcb = nullptr;
    VnReference* _reference = nullptr;
    int _depth = 1;
    VnString _parseerror;
};
