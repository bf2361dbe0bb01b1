/*
 * Turns configuration text into a table of named sections and expands the references between their
 * options. parse works in two passes: the first walks the tokens of lex, creating sections, taking
 * over parents' options and storing values with self already replaced by a name; the second has
 * _resolve follow the remaining $ references. The table outlives a call of parse, so a later text
 * can add to what an earlier one left, but the second pass touches only sections created by the
 * current call. _value expands a single text on demand against the same table.
 */
#include "config/VnConfigFile.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/VnFile.h"
#include "core/VnRange.h"
#include "core/VnStringList.h"

namespace {

// Tokens of the file lexer. Punctuation and line ends are told apart from
// words by kind, so that a braced or quoted value that happens to read "="
// or holds a line feed is never taken for one.
enum TokKind { kWord, kLineEnd, kQuote, kPunct };

// A quoted text takes three of these in a row (kQuote, kWord, kQuote), which is how parse tells it
// from bare words.
struct Tok {
    TokKind kind;
    std::string text;
};

bool isline(const Tok& t) {
    return t.kind == kLineEnd;
}
bool ispunct(const Tok& t, char c) {
    return t.kind == kPunct && t.text.size() == 1 && t.text[0] == c;
}

// Cuts the whole text in one pass. Blanks and comments leave no token. A # starts a comment even
// in the middle of a word, so a#b yields just the word a.
std::vector<Tok> lex(const VnString& input) {
    // Only tab, line feed, carriage return and printable ASCII take part.
    std::string s;
    s.reserve(static_cast<size_t>(input.length()));
    for (int i = 0; i < input.length(); ++i) {
        const unsigned char c = static_cast<unsigned char>(input.value()[i]);
        if (c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0x7E)) {
            s += static_cast<char>(c);
        }
    }
    std::vector<Tok> out;
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const char c = s[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c == '#') {
            while (i < n && s[i] != '\n' && s[i] != '\r') {
                ++i;
            }
        } else if (c == '{') {
            // A braced text becomes one word without its braces and may run over several lines.
            // Only \} is an escape, and with no closing brace the word runs to the end of the
            // input.
            std::string body;
            ++i;
            while (i < n && s[i] != '}') {
                if (s[i] == '\\' && i + 1 < n && s[i + 1] == '}') {
                    body += '}';
                    i += 2;
                } else {
                    body += s[i++];
                }
            }
            if (i < n) {
                ++i;
            }
            out.push_back({kWord, body});
        } else if (c == '"') {
            std::string body;
            ++i;
            while (i < n && s[i] != '"' && s[i] != '\n' && s[i] != '\r') {
                if (s[i] == '\\' && i + 1 < n && (s[i + 1] == '"' || s[i + 1] == '\\')) {
                    body += s[i + 1];
                    i += 2;
                } else {
                    body += s[i++];
                }
            }
            if (i < n) {
                ++i;  // the closing quote, or the line end that cut the text short
            }
            // Both quote tokens are pushed even when the closing quote is absent, because parse
            // steps over a quoted text by adding 3 to its index.
            out.push_back({kQuote, "\""});
            out.push_back({kWord, body});
            out.push_back({kQuote, "\""});
        } else if (c == '\n' || c == '\r') {
            out.push_back({kLineEnd, std::string(1, c)});
            ++i;
        } else if (c == ':' || c == '[' || c == '\\' || c == ']' || c == '}' || c == '=') {
            out.push_back({kPunct, std::string(1, c)});
            ++i;
        } else {
            const size_t start = i;
            // The stop set must match the characters handled by the branches above. A character
            // that stops a word but has no branch of its own would give an empty word and leave i
            // where it is, so the outer loop would never end.
            while (i < n) {
                const char d = s[i];
                if (d == ' ' || d == '\t' || d == '\n' || d == '\r' || d == '"' || d == '#' ||
                    d == ':' || d == '=' || d == '{' || d == '}' || d == '[' || d == '\\' ||
                    d == ']') {
                    break;
                }
                ++i;
            }
            out.push_back({kWord, s.substr(start, i - start)});
        }
    }
    return out;
}

std::vector<std::string> valuelex(const VnString& input) {
    const char* s = input.value();
    const int n = input.length();
    std::vector<std::string> out;
    int i = 0;
    auto isblank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (i < n) {
        const char c = s[i];
        const int start = i;
        if (isblank(c)) {
            while (i < n && isblank(s[i])) {
                ++i;
            }
        } else if (c == '{' || c == '}' || c == '$' || c == '.' || c == '\\') {
            ++i;
        } else {
            while (i < n && !isblank(s[i]) && s[i] != '$' && s[i] != '.' && s[i] != '{' &&
                   s[i] != '}' && s[i] != '\\') {
                ++i;
            }
        }
        out.emplace_back(s + start, static_cast<size_t>(i - start));
    }
    return out;
}

// Changes ASCII letters only, whatever the locale.
std::string lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
}

bool isself(const std::string& t) {
    return t == "self" || t == "this";
}

}  // namespace

VnConfigFile::VnConfigFile() : _defaultname("default") {}

VnConfigFile::VnConfigFile(const VnString& path, bool lowercase)
    : _defaultname("default"), _lowercase(lowercase) {
    parse(VnFile::load(path));
}

VnConfigFile::~VnConfigFile() = default;

void VnConfigFile::tokenize(const VnString& text, VnStringList& list) {
    for (const Tok& t : lex(text)) {
        list.push(new VnString(VnString(t.text)));
    }
}

void VnConfigFile::stringtokenize(const VnString& text, VnStringList& list) {
    for (const std::string& t : valuelex(text)) {
        list.push(new VnString(VnString(t)));
    }
}

VnConfig* VnConfigFile::config(const VnString& name) const {
    return _sections.get(name);
}

void VnConfigFile::keys(VnStringList& list) const {
    // The table's own key strings are only lent to this list: each is copied for the caller, and
    // forget lets go of them before the list is destroyed.
    VnStringList borrowed;
    _sections.keys(borrowed);
    for (int i = 0; i < borrowed.length(); ++i) {
        list.push(new VnString(*borrowed.get(i)));
    }
    borrowed.forget();
}

// Finds or creates a section. Only a new one is noted in created, which is what limits the
// resolving pass of parse to the sections of the current reading.
VnConfig* VnConfigFile::_section(const VnString& name, VnStringList& created) {
    VnConfig* section = _sections.get(name);
    if (!section) {
        section = new VnConfig;
        section->name(name);
        _sections.set(section, name);
        created.push(new VnString(name));
    }
    return section;
}

// Each branch must leave i past the tokens it used. A break ends only the reading: the resolving
// pass still runs on the sections gathered so far.
void VnConfigFile::parse(const VnString& text) {
    const std::vector<Tok> toks = lex(text);
    const size_t n = toks.size();
    VnStringList created;
    // Options ahead of the first header go to the default section, which is created only when the
    // first of them is stored.
    std::vector<VnString> current{_defaultname};
    size_t i = 0;
    while (i < n) {
        const Tok& t = toks[i];
        if (isline(t)) {
            ++i;
            continue;
        }
        if (ispunct(t, '[')) {
            std::string header;
            // Inner brackets are counted, so a name pattern may hold its own: [n[1-3]] gives the
            // header text n[1-3].
            int depth = 1;
            ++i;
            while (i < n) {
                const Tok& h = toks[i++];
                if (ispunct(h, '[')) {
                    ++depth;
                } else if (ispunct(h, ']') && --depth == 0) {
                    break;
                }
                header += _lowercase ? lower(h.text) : h.text;
            }
            VnStringList names;
            VnRange::patternsplit(0, VnString(header), names);
            // If the header yields no names this stays empty, and the assignments up to the next
            // header are read but stored nowhere.
            current.clear();
            int count = names.length();
            if (count > maxSectionsPerHeader) {
                std::fprintf(stderr,
                             "WARNING: %s names more than %d sections... skipping the rest.\n",
                             header.c_str(), maxSectionsPerHeader);
                count = maxSectionsPerHeader;
            }
            for (int k = 0; k < count; ++k) {
                current.push_back(*names.get(k));
                _section(*names.get(k), created);
            }
            if (i < n && ispunct(toks[i], ':')) {
                // A parent must already be in the table, from further up or from an earlier parse.
                // Its options are taken before the lines under this header are read, so those
                // lines can still replace an inherited value.
                for (++i; i < n && !isline(toks[i]); ++i) {
                    const std::string pname = _lowercase ? lower(toks[i].text) : toks[i].text;
                    const VnConfig* parent = _sections.get(VnString(pname));
                    if (!parent) {
                        std::fprintf(stderr, "WARNING: %s missing parent %s... skipping.\n",
                                     header.c_str(), pname.c_str());
                        continue;
                    }
                    for (const VnString& name : current) {
                        VnConfig* section = _sections.get(name);
                        // The header's sections were created just above, so [a] : a finds itself
                        // as its parent; that case is passed over.
                        if (section && section != parent) {
                            section->inherit(*parent);
                        }
                    }
                }
            }
            continue;
        }

        // An assignment: key, "=", value.
        std::string key;
        if (t.kind == kQuote) {
            key = i + 1 < n ? toks[i + 1].text : std::string();
            i += 3;
        } else {
            key = t.text;
            ++i;
        }
        if (i >= n || !ispunct(toks[i], '=')) {
            break;
        }
        ++i;
        if (i >= n) {
            break;
        }
        std::string value;
        if (toks[i].kind == kQuote) {
            value = i + 1 < n ? toks[i + 1].text : std::string();
            // Reading goes on right after the closing quote, so a second assignment may follow on
            // the same line, as in a = "x" b = "y".
            i += 3;
        } else if (!isline(toks[i])) {
            // The pieces are joined with nothing between them: b c "d e" becomes bc"d e". The
            // quotes stay, since only a value that begins with a quote loses them.
            while (i < n && !isline(toks[i])) {
                value += toks[i++].text;
            }
        }
        for (const VnString& name : current) {
            // The value is prepared once per section: for a header naming n1 and n2, $self.x is
            // stored as $n1.x in the one and $n2.x in the other.
            VnConfig* section = _section(name, created);
            section->option(VnString(key), _localvalue(name, VnString(value)));
        }
    }

    // Resolve the sections this reading created, the last created first.
    int budget = maxResolveSteps;
    // One budget serves the whole pass. Each result replaces the stored text, so references into
    // sections already done find finished values, while those into the others find raw text that
    // _resolve follows further.
    for (int c = created.length() - 1; c >= 0; --c) {
        const VnString& name = *created.get(c);
        VnConfig* section = _sections.get(name);
        if (!section) {
            continue;
        }
        VnStringList keys;
        section->labels(keys);
        for (int k = 0; k < keys.length(); ++k) {
            const VnString& key = *keys.get(k);
            const VnString raw = section->option(key);
            section->option(key, _resolve(name, name, raw, 0, budget));
        }
    }
}

// Ties self to the section a value is written in, before another section can inherit it. In base,
// ${self.x} becomes ${base.x}, and a child that takes it over still reads the x of base. A bare $x
// is left open and is looked up in the child.
VnString VnConfigFile::_localvalue(const VnString& name, const VnString& value) const {
    const std::vector<std::string> toks = valuelex(value);
    VnString out;
    out = "";
    for (size_t k = 0; k < toks.size(); ++k) {
        const bool afterdollar =
            (k >= 1 && toks[k - 1] == "$") || (k >= 2 && toks[k - 2] == "$" && toks[k - 1] == "{");
        if (afterdollar && isself(toks[k])) {
            out += name;
        } else {
            out += VnString(toks[k]);
        }
    }
    return out;
}

VnString VnConfigFile::_value(const VnString& section, const VnString& self,
                              const VnString& value) const {
    // Each call gets a budget of its own, whereas parse shares one among all the options it
    // resolves.
    int budget = maxResolveSteps;
    return _resolve(section, self, value, 0, budget);
}

// section and self part ways in the recursion: section stays the one the text is resolved for and
// answers a bare $key and $_, while self moves to the section a qualified reference leads into.
VnString VnConfigFile::_resolve(const VnString& section, const VnString& self,
                                const VnString& value, int depth, int& budget) const {
    VnString out;
    out = "";
    if (budget <= 0) {
        return out;
    }
    const std::vector<std::string> toks = valuelex(value);
    const size_t n = toks.size();
    // A call costs its number of pieces plus one, so even empty values use the budget up. The
    // charge is capped at what is left: 7 pieces take 100 down to 92, and take 3 down to -1. The
    // call that overspends still finishes its own pieces; later ones return at once.
    budget -= static_cast<int>(n < static_cast<size_t>(budget) ? n : budget) + 1;
    size_t k = 0;
    // The size is tested before each piece, so the last one may carry the result past the limit.
    while (k < n && out.length() < maxValueBytes) {
        if (toks[k] != "$") {
            out += VnString(toks[k++]);
            continue;
        }
        ++k;
        if (k >= n) {
            break;
        }
        bool braced = false;
        if (toks[k] == "{") {
            braced = true;
            if (++k >= n) {
                break;
            }
        }
        const VnString target = isself(toks[k]) ? self : VnString(toks[k]);
        if (k + 1 < n && toks[k + 1] == ".") {
            const VnConfig* other = _sections.get(target);
            if (!other) {
                ++k;  // "$", "{" and the name go; the dotted tail stays
                continue;
            }
            if (k + 2 >= n) {
                break;
            }
            const std::string& key = toks[k + 2];
            if (key == "_") {
                out += target;
            } else if (depth < maxReferenceDepth) {
                // Depth 0 is the value itself, and at depth 16 a qualified reference adds nothing.
                // In section s, x = a$self.x therefore ends as seventeen letters a, one for each
                // depth from 0 to 16.
                out += _resolve(section, target, other->option(VnString(key)), depth + 1, budget);
            }
            k += 3;
        } else {
            if (toks[k] == "_") {
                out += section;
            } else {
                const VnConfig* own = _sections.get(section);
                if (own) {
                    // The option's text is taken as it stands, without another round. As parse
                    // rewrites a section in key order, a bare reference gets the finished value of
                    // a key ahead of it and the raw text of a key after it.
                    out += own->option(target);
                }
            }
            k += 1;
        }
        if (braced && k < n && toks[k] == "}") {
            ++k;
        }
    }
    return out;
}

void VnConfigFile::display() const {
    VnStringList names;
    keys(names);
    for (int i = 0; i < names.length(); ++i) {
        const VnConfig* section = _sections.get(*names.get(i));
        if (!section) {
            continue;
        }
        std::printf("[%s]\n", names.get(i)->value());
        VnStringList options;
        section->labels(options);
        for (int k = 0; k < options.length(); ++k) {
            std::printf("%s = '%s'\n", options.get(k)->value(),
                        section->option(*options.get(k)).value());
        }
    }
    std::fflush(stdout);
}

VnConfigHash* VnConfigFile::export_hash() const {
    VnConfigHash* copy = new VnConfigHash;
    copy->copy(_sections);
    return copy;
}

void VnConfigFile::release() {
    _sections.forget();
}
