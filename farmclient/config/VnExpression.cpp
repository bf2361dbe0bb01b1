// The farm expression language: the static text cutters first, then the
// expression tree with its three notations and its evaluation.

#include "config/VnExpression.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/VnDiagnostics.h"
#include "core/VnReference.h"
#include "core/VnScalar.h"
#include "core/VnStringHash.h"
#include "core/VnStringList.h"

namespace {

// The four characters every cutter treats as blank; form feed and vertical
// tab are ordinary characters here on purpose.
inline bool isblank4(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline void emit(VnStringList& list, const char* bytes, int n) {
    list.push(new VnString(bytes, n));
}

inline void emit(VnStringList& list, const std::string& piece) {
    emit(list, piece.data(), static_cast<int>(piece.size()));
}

std::string trimmed(const std::string& s) {
    // A text made only of blanks ends with first equal to last and gives an empty string.
    size_t first = 0;
    size_t last = s.size();
    while (first < last && isblank4(static_cast<unsigned char>(s[first]))) {
        ++first;
    }
    while (last > first && isblank4(static_cast<unsigned char>(s[last - 1]))) {
        --last;
    }
    return s.substr(first, last - first);
}

// Reads a quoted token starting at the opening quote s[i]: the quotes are
// dropped and a backslash makes the next character literal. A backslash that
// is the very last byte of the text stays. Returns the index after the token.
int readquoted(const char* s, int n, int i, std::string& out) {
    const char quote = s[i++];
    while (i < n && s[i] != quote) {
        // The pair is taken together, so an escaped quote does not end the token: "a\"b" in double
        // quotes reads as a"b.
        if (s[i] == '\\' && i + 1 < n) {
            out += s[i + 1];
            i += 2;
        } else {
            out += s[i++];
        }
    }
    if (i < n) {
        ++i;  // the closing quote
    }
    return i;
}

// Characters that end a word of the expression tokenizer (besides blanks).
inline bool isexprstop(char c) {
    // Characters not listed here stay inside a word. "a+b" is cut into three tokens, but "a%b" is
    // one, so the % operator needs blanks around it.
    switch (c) {
        case '"':
        case '\'':
        case '!':
        case '&':
        case '(':
        case ')':
        case '*':
        case '+':
        case '-':
        case '/':
        case ':':
        case '<':
        case '=':
        case '>':
        case '?':
        case '|':
            return true;
        default:
            return false;
    }
}

inline bool iscompare(char c) {
    return c == '<' || c == '=' || c == '>';
}

}  // namespace

// Cuts at commas that lie outside quotes and braces and trims each item. Quotes, backslashes and
// braces are kept, so an item can be cut again later. The text a, "b,c", {d,{e}} gives three
// items: a, then "b,c" with its quotes, then {d,{e}}.
void VnExpression::split(const VnString& text, VnStringList& list) {
    const char* s = text.value();
    const int n = text.length();
    std::string item;
    int i = 0;
    while (i < n) {
        const char c = s[i];
        if (c == '"' || c == '\'') {
            item += s[i++];
            while (i < n && s[i] != c) {
                if (s[i] == '\\' && i + 1 < n) {
                    item += s[i];
                    item += s[i + 1];
                    i += 2;
                } else {
                    item += s[i++];
                }
            }
            item += c;  // closed or not, the item carries its closing quote
            if (i < n) {
                ++i;
            }
        } else if (c == '{') {
            // Nested braces are counted, so commas inside them do not cut. Quotes have no special
            // meaning in here.
            int depth = 0;
            while (i < n) {
                const char d = s[i++];
                item += d;
                if (d == '{') {
                    ++depth;
                } else if (d == '}' && --depth == 0) {
                    break;
                }
            }
            if (depth > 0) {
                item += '}';
            }
        } else if (c == ',') {
            emit(list, trimmed(item));
            item.clear();
            ++i;
        } else {
            item += c;
            ++i;
        }
    }
    // A trailing comma adds no item: "a," gives one, while "a,,b" gives three with an empty one in
    // the middle.
    if (!item.empty()) {
        emit(list, trimmed(item));
    }
}

VnStringList* VnExpression::split(const VnString& text) {
    VnStringList* list = new VnStringList;
    split(text, *list);
    return list;
}

void VnExpression::split(const VnString& text, VnStringHash& hash) {
    VnStringList items;
    split(text, items);
    for (int i = 0; i < items.length(); ++i) {
        const VnString* item = items.get(i);
        // Each item serves as both key and value, which lets a caller test for membership. The
        // text is copied because the temporary list goes away on return.
        hash.set(new VnString(*item), *item);
    }
}

// Outside square brackets blanks are dropped even within an item, while a bracketed part is copied
// as it stands, commas included. "a b, c[1, 2]" gives "ab" and "c[1, 2]". Brackets do not nest:
// the first "]" ends the part.
void VnExpression::splitcomma(const VnString& text, VnStringList& list) {
    const char* s = text.value();
    const int n = text.length();
    std::string item;
    int i = 0;
    while (i < n) {
        const char c = s[i];
        if (isblank4(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '[') {
            while (i < n) {
                const char d = s[i++];
                item += d;
                if (d == ']') {
                    break;
                }
            }
        } else if (c == ',') {
            emit(list, item);
            item.clear();
            ++i;
        } else {
            item += c;
            ++i;
        }
    }
    if (!item.empty()) {
        emit(list, item);
    }
}

void VnExpression::splitspace(const VnString& text, VnStringList& list) {
    const char* s = text.value();
    const int n = text.length();
    int i = 0;
    while (i < n) {
        while (i < n && isblank4(static_cast<unsigned char>(s[i]))) {
            ++i;
        }
        const int start = i;
        while (i < n && !isblank4(static_cast<unsigned char>(s[i]))) {
            ++i;
        }
        // Holds back the empty piece that trailing blanks would otherwise produce.
        if (i > start) {
            emit(list, s + start, i - start);
        }
    }
}

// Neighbouring separators give empty pieces, but nothing is added after a final one: "/a//b/" cut
// at "/" gives an empty piece, "a", another empty piece and "b".
void VnExpression::splitchar(const VnString& text, char separator, VnStringList& list) {
    const char* s = text.value();
    const int n = text.length();
    int start = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] == separator) {
            emit(list, s + start, i - start);
            start = i + 1;
        }
    }
    if (n > start) {
        emit(list, s + start, n - start);
    }
}

void VnExpression::splittab(const VnString& text, VnStringList& list) {
    splitchar(text, '\t', list);
}

void VnExpression::splitslash(const VnString& text, VnStringList& list) {
    splitchar(text, '/', list);
}

// Cuts at the first period, so "a.b.c" gives "a" and "b.c". Without a period the whole text goes
// to the left and the right is untouched. Both results are appended to what the caller passes in.
void VnExpression::splitperiod(const VnString& text, VnString& left, VnString& right) {
    const char* s = text.value();
    const int n = text.length();
    int i = 0;
    while (i < n && s[i] != '.') {
        ++i;
    }
    left.append(s, i);
    if (i < n) {
        right.append(s + i + 1, n - i - 1);
    }
}

namespace {

// Shared by splitequal and splitbecomes: the name part with every blank
// removed, up to the first byte for which stop() holds. Returns its index,
// or n when there is none.
template <typename Stop>
int readname(const char* s, int n, VnString& name, Stop stop) {
    int i = 0;
    for (; i < n && !stop(s[i]); ++i) {
        if (!isblank4(static_cast<unsigned char>(s[i]))) {
            name += s[i];
        }
    }
    return i;
}

void readrest(const char* s, int n, int i, VnString& value) {
    // Blanks are skipped only in front of the value; inner and trailing ones remain part of it.
    while (i < n && isblank4(static_cast<unsigned char>(s[i]))) {
        ++i;
    }
    value.append(s + i, n - i);
}

}  // namespace

bool VnExpression::splitequal(const VnString& text, VnString& name, VnString& value) {
    const char* s = text.value();
    const int n = text.length();
    // The name is filled while searching, so it may hold text even when the result is false. "a b
    // = c d" gives the name "ab" and the value "c d".
    const int i = readname(s, n, name, [](char c) { return c == '='; });
    if (i >= n) {
        return false;
    }
    readrest(s, n, i + 1, value);
    return true;
}

bool VnExpression::splitbecomes(const VnString& text, VnString& name, VnString& value) {
    const char* s = text.value();
    const int n = text.length();
    // Stopping at "=" as well means that whichever sign comes first decides: "x: 1=2" is accepted
    // with the value "1=2", while "x=1:2" is refused.
    const int i = readname(s, n, name, [](char c) { return c == ':' || c == '='; });
    if (i >= n || s[i] != ':') {
        return false;
    }
    readrest(s, n, i + 1, value);
    return true;
}

// Cuts a text into words, operators and parentheses for parse. Quoted tokens lose their quotes, so
// the parser cannot tell a quoted word from a bare one. "a>=3&&b" gives a, >=, 3, && and b.
void VnExpression::tokenize(const VnString& text, VnStringList& list) {
    const char* s = text.value();
    const int n = text.length();
    int i = 0;
    while (i < n) {
        const char c = s[i];
        const char next = i + 1 < n ? s[i + 1] : '\0';
        if (isblank4(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '"' || c == '\'') {
            std::string token;
            i = readquoted(s, n, i, token);
            emit(list, token);
        } else if ((c == '!' && next == '=') || (c == '&' && next == '&') ||
                   (c == '|' && next == '|') || (iscompare(c) && iscompare(next))) {
            // Two-character operators must be tried before the single stops below, or ">=" would
            // fall apart into ">" and "=".
            emit(list, s + i, 2);
            i += 2;
        } else if (isexprstop(c)) {
            emit(list, s + i, 1);
            ++i;
        } else {
            // The first character is neither a blank nor a stop, so the loop moves at least one
            // step and the token is not empty.
            const int start = i;
            while (i < n && !isblank4(static_cast<unsigned char>(s[i])) && !isexprstop(s[i])) {
                ++i;
            }
            emit(list, s + start, i - start);
        }
    }
}

// Only blanks and square brackets separate here, so "[1-5] x" gives "[", "1-5", "]" and "x", with
// the dash left inside its word.
void VnExpression::rangetokenize(const VnString& text, VnStringList& list) {
    const char* s = text.value();
    const int n = text.length();
    int i = 0;
    while (i < n) {
        const char c = s[i];
        if (isblank4(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '[' || c == ']') {
            emit(list, s + i, 1);
            ++i;
        } else {
            const int start = i;
            while (i < n && !isblank4(static_cast<unsigned char>(s[i])) && s[i] != '[' &&
                   s[i] != ']') {
                ++i;
            }
            emit(list, s + start, i - start);
        }
    }
}

namespace {

inline bool iswordstop(char c) {
    return isblank4(static_cast<unsigned char>(c)) || c == '"' || c == '\'' || c == '(' || c == ')';
}

// A word of the callback and value tokenizers: up to a blank, a quote or a
// parenthesis.
int readword(const char* s, int n, int i) {
    while (i < n && !iswordstop(s[i])) {
        ++i;
    }
    return i;
}

}  // namespace

// Unlike tokenize, this does not cut at operator characters: "a + b" gives three tokens, "a+b" a
// single word.
void VnExpression::callbacktokenize(const VnString& text, VnStringList& list) {
    const char* s = text.value();
    const int n = text.length();
    int i = 0;
    while (i < n) {
        const char c = s[i];
        if (isblank4(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '(' || c == ')') {
            emit(list, s + i, 1);
            ++i;
        } else if (c == '"' || c == '\'') {
            std::string token;
            i = readquoted(s, n, i, token);
            emit(list, token);
        } else {
            const int start = i;
            i = readword(s, n, i);
            emit(list, s + start, i - start);
        }
    }
}

void VnExpression::valuetokenize(const VnString& text, VnStringList& list) {
    const char* s = text.value();
    const int n = text.length();
    int i = 0;
    while (i < n) {
        const char c = s[i];
        if (isblank4(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == ',' || c == '(' || c == ')') {
            emit(list, s + i, 1);
            ++i;
        } else if (c == '"' || c == '\'') {
            std::string token;
            i = readquoted(s, n, i, token);
            emit(list, token);
        } else if (c == '{') {
            ++i;
            const int start = i;
            // The outer braces are dropped and the text between them becomes one token, inner
            // braces included: "{a {b} c}" gives "a {b} c". Without a matching brace the token
            // runs to the end of the text.
            int depth = 1;
            while (i < n) {
                if (s[i] == '{') {
                    ++depth;
                } else if (s[i] == '}' && --depth == 0) {
                    break;
                }
                ++i;
            }
            emit(list, s + start, i - start);
            if (i < n) {
                ++i;  // the matching brace
            }
        } else {
            const int start = i;
            i = readword(s, n, i);
            emit(list, s + start, i - start);
        }
    }
}

// Drops nothing: the pieces joined in order give the text again, blanks and quotes included. Runs
// of capitals and underscores stand alone, so "run FILE (x)" is cut into "run ", "FILE", " ", "(",
// "x" and ")".
void VnExpression::commandtokenize(const VnString& text, VnStringList& list) {
    const char* s = text.value();
    const int n = text.length();
    auto isupperrun = [](char c) { return (c >= 'A' && c <= 'Z') || c == '_'; };
    int i = 0;
    while (i < n) {
        const char c = s[i];
        const int start = i;
        if (c == '"' || c == '\'') {
            ++i;
            // The index is already past the opening quote, so looking at the previous byte stays
            // inside the text. A quote after a backslash does not close the piece.
            while (i < n && !(s[i] == c && s[i - 1] != '\\')) {
                ++i;
            }
            if (i < n) {
                ++i;
            }
        } else if (c == '(' || c == ')') {
            ++i;
        } else if (isupperrun(c)) {
            while (i < n && isupperrun(s[i])) {
                ++i;
            }
        } else {
            while (i < n && s[i] != '(' && s[i] != ')' && !(s[i] >= 'A' && s[i] <= 'Z')) {
                ++i;
            }
        }
        emit(list, s + start, i - start);
    }
}

// ---------------------------------------------------------------------------
// The expression tree.

namespace {

// A token is an operator only if it is listed here. The unary minus "--" is absent because the
// infix branch of _parse makes it itself from a "-" standing where an operand is expected.
const char* const kOperators[] = {
    "min", "max", "sub", "add", "mul", "div", "xor", "mod", "^", "%",  "in", "has",
    "=",   "-",   "!",   "not", "&&",  "and", "||",  "or",  "&", "|",  "/",  "*",
    "==",  "eq",  "!=",  "=~",  "ne",  "<>",  "<",   "lt",  ">", "gt", "<=", "le",
    ">=",  "ge",  "+",   "<<",  ">>",  "rs",  "ls",  ";",   ":"};

// Operator words are short C texts: compare bytes without building strings.
bool isword(const VnString& s, const char* w) {
    const size_t n = std::strlen(w);
    return static_cast<size_t>(s.length()) == n && std::memcmp(s.value(), w, n) == 0;
}

bool isone(const VnString& s, std::initializer_list<const char*> words) {
    for (const char* w : words) {
        if (isword(s, w)) {
            return true;
        }
    }
    return false;
}

}  // namespace

VnExpression::VnExpression() = default;

VnExpression::~VnExpression() {
    // Each node holds its own count on the resolver and owns its two subtrees, so deleting the
    // root takes the whole tree down.
    _release();
    delete _a;
    delete _b;
}

void VnExpression::_release() {
    if (_reference) {
        _reference->decrement();
        // The count is held by the nodes together; whichever brings it below one deletes the
        // resolver.
        if (_reference->count() < 1) {
            delete _reference;
        }
        _reference = nullptr;
    }
}

// Passes the callback down the existing tree. Nodes parsed later receive it through _newnode, so
// it may be set before or after parsing; valuereq works the same way.
void VnExpression::validreq(ValidCallback fn) {
    _validcb = fn;
    if (_a) {
        _a->validreq(fn);
    }
    if (_b) {
        _b->validreq(fn);
    }
}

void VnExpression::valuereq(ValueCallback fn) {
    _valuecb = fn;
    if (_a) {
        _a->valuereq(fn);
    }
    if (_b) {
        _b->valuereq(fn);
    }
}

void VnExpression::reference(VnReference* ref) {
    // Count the new one before letting go of the old, so that handing a node
    // the resolver it already holds cannot delete it on the way.
    if (ref) {
        ref->increment();
    }
    _release();
    _reference = ref;
    // Each child counts the resolver for itself, matching the release in its destructor. A null
    // resolver detaches the whole tree.
    if (_a) {
        _a->reference(ref);
    }
    if (_b) {
        _b->reference(ref);
    }
}

bool VnExpression::isoperator(const VnString& token) {
    for (const char* w : kOperators) {
        if (isword(token, w)) {
            return true;
        }
    }
    return false;
}

bool VnExpression::isunary(const VnString& op) {
    return isone(op, {"not", "!", "--"});
}

// A larger number binds tighter, and only the order of the numbers matters. An operator not named
// here gets 1, the weakest binding. The infix branch of _parse compares these values to decide
// what to build first.
int VnExpression::precedence(const VnString& op) {
    if (isone(op, {",", ";"})) {
        return 1024;
    }
    if (isone(op, {"(", ")"})) {
        return 256;
    }
    if (isone(op, {"--", "!", "not"})) {
        return 128;
    }
    if (isone(op, {"/", "*", "div", "mul", "%", "mod"})) {
        return 64;
    }
    if (isone(op, {"+", "-", "add", "sub"})) {
        return 32;
    }
    if (isone(op, {"&", "|", "^", "xor"})) {
        return 16;
    }
    if (isone(op, {"=", "==", "eq", "<>", "=~", "!=", "ne", "<", "lt", ">", "gt", "<=", "le",
                   ">=", "ge", "in", "has"})) {
        return 8;
    }
    if (isone(op, {"&&", "and", "||", "or"})) {
        return 4;
    }
    if (isone(op, {"<<", ">>", "ls", "rs"})) {
        return 2;
    }
    return 1;
}

VnExpression* VnExpression::_newnode() const {
    VnExpression* node = new VnExpression;
    node->_valuecb = _valuecb;
    node->_validcb = _validcb;
    // The copied pointer needs a count of its own, since the node will release it when deleted.
    if (_reference) {
        _reference->increment();
        node->_reference = _reference;
    }
    return node;
}

namespace {

// The working state of one parse: the operand stack and the bookkeeping that
// every notation shares.
struct ParseState {
    std::vector<VnExpression*> operands;
    bool failed = false;
    bool toodeep = false;

    // Frees whatever operands are still on the stack on every way out of the parse, so a failed
    // parse leaves no nodes behind.
    ~ParseState() {
        for (VnExpression* node : operands) {
            delete node;
        }
    }

    VnExpression* pop() {
        if (operands.empty()) {
            return nullptr;
        }
        VnExpression* node = operands.back();
        operands.pop_back();
        return node;
    }
};

}  // namespace

// Builds the tree for all three notations and moves it into this node. With no operands, or with
// too deep a nesting, it returns false and leaves the earlier tree in place. With surplus operands
// it also returns false, but the tree has by then been replaced by the bottom operand: "1 2"
// leaves the node holding 1.
bool VnExpression::_parse(VnStringList& tokens, int notation) {
    _parseerror.clear();
    ParseState st;

    auto leaf = [&](const VnString& token) {
        VnExpression* node = _newnode();
        node->_name = token;
        st.operands.push_back(node);
    };
    // Returns false when the new node would make the tree too deep; the
    // operands are then put back so that they are freed with the stack.
    auto build = [&](const VnString& op, VnExpression* a, VnExpression* b) {
        // The depth is checked before the node exists, which bounds the recursion of eval,
        // isvalid, display and the destructor.
        const int depth = 1 + std::max(a ? a->_depth : 0, b ? b->_depth : 0);
        if (depth > maxDepth) {
            if (a) {
                st.operands.push_back(a);
            }
            if (b) {
                st.operands.push_back(b);
            }
            st.toodeep = true;
            return false;
        }
        VnExpression* node = _newnode();
        node->_op = op;
        node->_a = a;
        node->_b = b;
        node->_depth = depth;
        st.operands.push_back(node);
        return true;
    };

    const int count = tokens.length();
    if (notation == postfix) {
        for (int i = 0; i < count && !st.toodeep; ++i) {
            const VnString& token = *tokens.get(i);
            if (!isoperator(token)) {
                leaf(token);
                continue;
            }
            // The right operand was pushed last, so it comes off first: "a b -" means a minus b.
            VnExpression* b = st.pop();
            VnExpression* a = nullptr;
            if (!isunary(token)) {
                a = st.pop();
                if (!a) {
                    // The node is built even so, which keeps the popped operand owned by the stack
                    // until it is freed.
                    st.failed = true;
                }
            }
            build(token, a, b);
        }
    } else if (notation == prefix) {
        // Reading from the right puts the operands on the stack before their operator. For "- a b"
        // the stack holds b and then a, so here the left operand comes off first.
        for (int i = count - 1; i >= 0 && !st.toodeep; --i) {
            const VnString& token = *tokens.get(i);
            if (!isoperator(token)) {
                leaf(token);
                continue;
            }
            VnExpression* a = nullptr;
            VnExpression* b = nullptr;
            if (isunary(token)) {
                b = st.pop();
            } else {
                a = st.pop();
                b = st.pop();
                if (!b) {
                    st.failed = true;
                }
            }
            build(token, a, b);
        }
    } else {
        const VnString open("(");
        const VnString close(")");
        std::vector<VnString> ops;
        auto reduce = [&](const VnString& op) {
            VnExpression* b = st.pop();
            VnExpression* a = isunary(op) ? nullptr : st.pop();
            return build(op, a, b);
        };
        // True where an operand should come next: at the start, after "(" and after an operator.
        // This is what tells the sign in "-x" from the subtraction in "a - x".
        bool expecting = true;
        for (int i = 0; i < count && !st.toodeep; ++i) {
            const VnString& token = *tokens.get(i);
            if (token == open) {
                ops.push_back(token);
                expecting = true;
                continue;
            }
            if (token == close) {
                // Build everything back to the matching parenthesis, which is then dropped; it has
                // grouped the operands and needs no node.
                while (!ops.empty() && !st.toodeep) {
                    VnString top = ops.back();
                    ops.pop_back();
                    if (top == open) {
                        break;
                    }
                    reduce(top);
                }
                expecting = false;
                continue;
            }
            if (!isoperator(token)) {
                leaf(token);
                expecting = false;
                continue;
            }
            VnString op = token;
            if (expecting) {
                if (op == VnString("-")) {
                    op = "--";
                } else if (!isunary(op)) {
                    // A binary operator in operand position is taken as plain text, so in "name =
                    // *" the star becomes the value to compare with.
                    leaf(token);
                    expecting = false;
                    continue;
                }
            }
            if (ops.empty() || !(ops.back() == open)) {
                const int p = precedence(op);
                // Operators that bind tighter than the new one are built first, stopping at an
                // open parenthesis. In "2 * 3 + 4" the plus (32) is weaker than the waiting times
                // (64), so 2 * 3 becomes its left operand. In "2 + 3 * 4" the plus has to wait.
                while (!ops.empty() && !(ops.back() == open) && p < precedence(ops.back()) &&
                       !st.toodeep) {
                    VnString top = ops.back();
                    ops.pop_back();
                    reduce(top);
                }
            }
            ops.push_back(op);
            expecting = true;
        }
        // At the end of the text the remaining operators are built from the top of the stack down.
        while (!ops.empty() && !st.toodeep) {
            VnString top = ops.back();
            ops.pop_back();
            reduce(top);
        }
    }

    if (st.toodeep) {
        _parseerror = "expression nested deeper than ";
        _parseerror += maxDepth;
        _parseerror += " levels";
        return false;
    }
    if (st.operands.empty()) {
        return false;
    }
    const bool ok = st.operands.size() == 1 && !st.failed;
    VnExpression* bottom = st.operands.front();
    // Take the node off the stack before deleting it below, or the destructor of the parse state
    // would delete it a second time.
    st.operands.erase(st.operands.begin());
    // A root parsed before gives up its old subtrees rather than leaking them.
    delete _a;
    delete _b;
    _op = bottom->_op;
    _name = bottom->_name;
    _value = bottom->_value;
    _a = bottom->_a;
    _b = bottom->_b;
    _depth = bottom->_depth;
    // The subtrees now belong to this node; clearing the pointers keeps the deletion from freeing
    // them.
    bottom->_a = nullptr;
    bottom->_b = nullptr;
    delete bottom;
    return ok;
}

bool VnExpression::parse(const VnString& text, int notation) {
    VnStringList tokens;
    tokenize(text, tokens);
    return _parse(tokens, notation);
}

void VnExpression::callbackparse(const VnString& text) {
    VnStringList tokens;
    callbacktokenize(text, tokens);
    // The outcome is not passed on here or in valueparse; of the three entry points only parse
    // reports it.
    _parse(tokens, infix);
}

void VnExpression::valueparse(const VnString& text) {
    VnStringList tokens;
    valuetokenize(text, tokens);
    _parse(tokens, infix);
}

bool VnExpression::isvalid() const {
    if (_name.length() > 0) {
        // A leaf is settled by the first source it has: a fixed value, then the resolver, then the
        // callback. With none of them it counts as valid.
        if (_value.length() > 0) {
            return true;
        }
        if (_reference) {
            return _reference->valid(_name);
        }
        if (_validcb) {
            return _validcb(_name);
        }
        return true;
    }
    if (!_b) {
        return true;
    }
    if (!_b->isvalid()) {
        return false;
    }
    if (isunary(_op)) {
        return true;
    }
    return !_a || _a->isvalid();
}

// Needs a resolver, since that alone decides which names are variables. The right side is visited
// first and repeats are kept, so "a + b * a" lists a, b, a if both are variables.
void VnExpression::variables(VnStringList& list) const {
    if (!_reference) {
        return;
    }
    if (_name.length() > 0) {
        if (_reference->variable(_name)) {
            list.push(new VnString(_name));
        }
        return;
    }
    if (_b) {
        _b->variables(list);
    }
    if (_a && !isunary(_op)) {
        _a->variables(list);
    }
}

// A leaf yields its fixed value, else what the resolver gives, else what the callback gives, else
// its own name as text. A node without a name or a right operand leaves the result as the caller
// passed it.
void VnExpression::eval(VnScalar& result) const {
    if (_name.length() > 0) {
        if (_value.length() > 0) {
            result.value(_value);
        } else if (_reference) {
            VnString out;
            _reference->value(_name, out);
            result.value(out);
        } else if (_valuecb) {
            VnString out;
            _valuecb(_name, out);
            result.value(out);
        } else {
            result.value(_name);
        }
        return;
    }
    if (!_b) {
        return;
    }
    // Both sides are evaluated before the operator is applied, the right one first. There is no
    // short cut for "&&" or "||", so resolvers and callbacks are asked about both operands.
    VnScalar right;
    _b->eval(right);
    if (isunary(_op)) {
        VnScalar::eval(_op, right, result);
    } else if (_a) {
        VnScalar left;
        _a->eval(left);
        VnScalar::eval(_op, left, right, result);
    }
}

// Prints the tree with operators above their operands, two blanks further in per level: "a + b"
// prints "+", then "a", then "b". A negative indent counts as zero.
void VnExpression::display(int indent) const {
    const std::string pad(indent > 0 ? static_cast<size_t>(indent) : 0, ' ');
    if (_name.length() > 0) {
        VnDiagnostics::format(VnDiagnostics::kDisplay, "%s%s\n", pad.c_str(), _name.value());
        return;
    }
    VnDiagnostics::format(VnDiagnostics::kDisplay, "%s%s\n", pad.c_str(), _op.value());
    if (_a) {
        _a->display(indent + 2);
    }
    if (_b) {
        _b->display(indent + 2);
    }
}
