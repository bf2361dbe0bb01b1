// Reader and writer of the package text, shared by the VnPackage class and the
// C interface over _vn_package_pack so that both read and write exactly the
// same bytes. Internal to the library: include only from VnPackage*.cpp.
//
// A tree type plugs in through a traits class with static members:
//   Node* create();  void destroy(Node*);  void append(Node* parent, Node* child);
//   void appendName(Node*, const std::string&);  void appendValue(Node*, const std::string&);
//   void setName(Node*, const std::string&);     void setValue(Node*, const std::string&);
//   const char* name(const Node*, int& length);   const char* value(const Node*, int& length);
//   int count(const Node*);  const Node* child(const Node*, int i);
#pragma once

#include <cstddef>
#include <string>

namespace vnpackage {

// Deepest nesting read from a text (the root counts as level 1). A package
// comes from peers and files; without a bound a text of nested brackets would
// recurse until the stack overflows. Real packages nest a handful of levels.
constexpr int kMaxDepth = 256;

// The four bytes the writer escapes with a backslash.
inline bool needsEscape(char c) {
    return c == '\\' || c == '(' || c == ')' || c == '=';
}

inline void appendEscaped(std::string& out, const char* text, int length) {
    for (int i = 0; i < length; ++i) {
        if (needsEscape(text[i])) {
            out += '\\';
        }
        out += text[i];
    }
}

template <class Traits>
class Reader {
public:
    using Node = typename Traits::Node;

    Reader(const char* text, size_t length) : text_(text), length_(length) {}

    // True when the last read stopped because the text nests deeper than kMaxDepth.
    bool tooDeep() const { return tooDeep_; }
    size_t position() const { return pos_; }

    // Compact form: "(" name "=" value children ")". Returns false (nothing
    // consumed) when the text at the position does not start a node.
    bool readCompact(Node* node, int depth = 1) {
        if (pos_ >= length_ || text_[pos_] != '(') {
            return false;
        }
        ++pos_;
        readToken(true);
        Traits::appendName(node, scratch_);
        skipOne();  // the "="
        readToken(false);
        Traits::appendValue(node, scratch_);
        while (pos_ < length_ && text_[pos_] != ')') {
            if (depth >= kMaxDepth && text_[pos_] == '(') {
                // Keep what was read so far and stop reading altogether: the
                // open nodes close as at the end of the text.
                tooDeep_ = true;
                pos_ = length_;
                break;
            }
            Node* child = Traits::create();
            if (readCompact(child, depth + 1)) {
                Traits::append(node, child);
            } else {
                Traits::destroy(child);
                skipOne();  // a stray byte between children
            }
        }
        skipOne();  // the ")"
        return true;
    }

    // XML variant: one <scalar>, <array> or <hash> element. The position is
    // shared with the caller and not rolled back on failure; an enclosing
    // container reads its end tag from wherever a failed child stopped.
    bool readXml(Node* node, int depth = 1) {
        skipWhite();
        if (pos_ >= length_ || text_[pos_] != '<') {
            return false;
        }
        if (pos_ + 1 < length_ && text_[pos_ + 1] == '/') {
            return false;
        }
        ++pos_;
        skipWhite();
        readUntil(" \t\n>");
        const int kind = scratch_ == "scalar"                        ? 1
                         : scratch_ == "array" || scratch_ == "hash" ? 2
                                                                     : 0;
        if (kind == 0) {
            return true;  // unknown element: nothing more is read here
        }
        for (;;) {
            skipWhite();
            readUntil(" \t\n=>");
            if (scratch_.empty()) {
                break;
            }
            const bool isName = scratch_ == "name";
            skipWhite();
            if (pos_ >= length_ || text_[pos_] != '=') {
                return false;
            }
            ++pos_;
            skipWhite();
            if (pos_ < length_ && (text_[pos_] == '\'' || text_[pos_] == '"')) {
                const char quote[2] = {text_[pos_], '\0'};
                ++pos_;
                readUntil(quote);
                skipOne();
            } else {
                readUntil(" \t\n=>");
            }
            if (isName) {
                Traits::setName(node, scratch_);
            }
        }
        skipPast('>');
        if (kind == 1) {
            skipWhite();
            readUntil("<");
            Traits::setValue(node, scratch_);
            return readEndTag();
        }
        skipWhite();
        while (pos_ < length_ && text_[pos_] != '<') {
            ++pos_;
        }
        // A child beyond the depth bound fails without consuming anything, so
        // this container and every enclosing one fail at their end tags.
        while (depth < kMaxDepth) {
            Node* child = Traits::create();
            if (!readXml(child, depth + 1)) {
                Traits::destroy(child);
                break;
            }
            Traits::append(node, child);
        }
        if (depth >= kMaxDepth && !(pos_ + 1 < length_ && text_[pos_ + 1] == '/')) {
            tooDeep_ = true;
        }
        return readEndTag();
    }

private:
    void skipOne() {
        if (pos_ < length_) {
            ++pos_;
        }
    }

    void skipWhite() {
        while (pos_ < length_ &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n')) {
            ++pos_;
        }
    }

    void skipPast(char c) {
        while (pos_ < length_ && text_[pos_] != c) {
            ++pos_;
        }
        skipOne();
    }

    // Bytes up to (not including) the first of the stop bytes, or the end.
    void readUntil(const char* stops) {
        const size_t start = pos_;
        while (pos_ < length_) {
            const char c = text_[pos_];
            bool stop = false;
            for (const char* s = stops; *s; ++s) {
                stop = stop || c == *s;
            }
            if (stop) {
                break;
            }
            ++pos_;
        }
        scratch_.assign(text_ + start, pos_ - start);
    }

    // A name (up to an unescaped "=") or a value (up to an unescaped "(" or
    // ")"), with the backslash escapes undone.
    void readToken(bool name) {
        scratch_.clear();
        while (pos_ < length_) {
            const char c = text_[pos_];
            if (c == '\\') {
                ++pos_;
                if (pos_ >= length_) {
                    break;
                }
                scratch_ += text_[pos_++];
                continue;
            }
            if (name ? c == '=' : (c == '(' || c == ')')) {
                break;
            }
            scratch_ += c;
            ++pos_;
        }
    }

    bool readEndTag() {
        if (pos_ + 1 >= length_ || text_[pos_] != '<' || text_[pos_ + 1] != '/') {
            return false;
        }
        pos_ += 2;
        readUntil(" \t\n>");
        skipPast('>');
        return true;
    }

    const char* text_;
    size_t length_;
    size_t pos_ = 0;
    bool tooDeep_ = false;
    std::string scratch_;  // one token at a time; reused so recursion frames stay small
};

template <class Traits>
void writeCompact(std::string& out, const typename Traits::Node* node) {
    int length = 0;
    out += '(';
    const char* name = Traits::name(node, length);
    appendEscaped(out, name, length);
    out += '=';
    const char* value = Traits::value(node, length);
    appendEscaped(out, value, length);
    const int n = Traits::count(node);
    for (int i = 0; i < n; ++i) {
        if (const auto* child = Traits::child(node, i)) {
            writeCompact<Traits>(out, child);
        }
    }
    out += ')';
}

template <class Traits>
void writeXml(std::string& out, const typename Traits::Node* node, int depth = 0) {
    int nameLength = 0;
    const char* name = Traits::name(node, nameLength);
    const int n = Traits::count(node);
    out.append(static_cast<size_t>(depth), '\t');
    auto nameAttribute = [&] {
        if (nameLength > 0) {
            out += " name = \"";
            appendEscaped(out, name, nameLength);
            out += '"';
        }
    };
    if (n > 0) {
        const auto* first = Traits::child(node, 0);
        int firstLength = 0;
        const bool hash = first && (Traits::name(first, firstLength), firstLength > 0);
        out += hash ? "<hash" : "<array";
        nameAttribute();
        out += ">\n";
        for (int i = 0; i < n; ++i) {
            if (const auto* child = Traits::child(node, i)) {
                writeXml<Traits>(out, child, depth + 1);
            }
        }
        out.append(static_cast<size_t>(depth), '\t');
        out += hash ? "</hash>\n" : "</array>\n";
        return;
    }
    out += "<scalar";
    nameAttribute();
    out += '>';
    int valueLength = 0;
    const char* value = Traits::value(node, valueLength);
    appendEscaped(out, value, valueLength);
    out += "</scalar>\n";
}

}  // namespace vnpackage
