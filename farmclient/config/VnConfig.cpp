/*
 * Reads, keeps and writes settings as pairs of texts. load() and parse() fill a buffer and run
 * _parse(), which moves one cursor through it and hands each line to a reader for comments,
 * headers or options. Values live in the hash _options, while _optionlist keeps the keys in the
 * order they were first set. Both must name the same keys: lookups use the hash, but writing,
 * inheriting and comparing go by the list. convert() and usetemplate() turn the pairs back into
 * text.
 */
#include "config/VnConfig.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>

#include "core/VnDiagnostics.h"
#include "core/VnFile.h"

// Written ahead of the keys a template lacks and dropped when a template already holds it, so that
// using the output as the next template does not pile up markers.
const char* const VnConfig::templateMarker = "# these are not included in the template";

namespace {

// The configuration reader's blanks; a line feed is never one.
inline bool isblank3(int c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The written form of one value: braced when it spans lines, quoted when it
// holds blanks, bare otherwise. Nothing is escaped.
void appendline(VnString& out, const VnString& key, const VnString& value) {
    out += key;
    out += " = ";
    // Has to be tested before blanks: a quoted value ends at its line feed when read back, so a
    // text of several lines needs the braces.
    if (value.multiline()) {
        out += '{';
        out += value;
        out += '}';
    } else if (value.haschar(' ') || value.haschar('\t')) {
        out += '"';
        out += value;
        out += '"';
    } else {
        out += value;
    }
    out += '\n';
}

}  // namespace

VnConfig::VnConfig() = default;

VnConfig::VnConfig(const VnString& path) {
    load(path);
}

VnConfig::VnConfig(const VnConfig& other) : VnPack(other) {
    copy(other);
}

VnConfig& VnConfig::operator=(const VnConfig& other) {
    if (&other != this) {
        copy(other);
    }
    return *this;
}

VnConfig::~VnConfig() = default;

void VnConfig::copy(const VnConfig& other) {
    if (&other == this) {
        return;
    }
    copyFields(other);
    // The list is made from the options just copied; without it the keys could be looked up but
    // would be missing from convert() and labels().
    if (other._optionlist.length() == 0) {
        _rebuildlist();
    }
}

// A section that arrived without its key list gets one from the options, in
// the table's slot order.
void VnConfig::_rebuildlist() {
    _optionlist.clear();
    VnStringList keys;
    _options.keys(keys);
    for (int i = 0; i < keys.length(); ++i) {
        _optionlist.push(new VnString(*keys.get(i)));
    }
    // Copies of the keys went into the list, so these are let go without being deleted.
    keys.forget();
}

const VnFieldTable& VnConfig::fields() {
    // The rows run 1, 3, 0, 2, which is their written order; sorting them by id would change the
    // stream.
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnConfig, 1, _address, "address"),
                                     VN_FIELD(VnConfig, 3, _optionlist, "optionlist"),
                                     VN_FIELD(VnConfig, 0, _options, "options"),
                                     VN_FIELD(VnConfig, 2, _name, "name"),
                                 });
    return table;
}

// A file that cannot be opened changes nothing but _valid. Otherwise its keys are added to those
// already held, since nothing here clears the options.
void VnConfig::load(const VnString& path) {
    FILE* f = std::fopen(path.value(), "rb");
    if (!f) {
        _valid = false;
        return;
    }
    _cursor = 0;
    _text.clear();
    char block[1024];
    long long total = 0;
    for (;;) {
        const size_t n = std::fread(block, 1, sizeof block, f);
        // Beyond maxFileBytes the file is still read to its end but no longer kept, so the text
        // may be cut in the middle of a line.
        if (n > 0 && total < maxFileBytes) {
            const long long room = maxFileBytes - total;
            const int take = static_cast<int>(static_cast<long long>(n) < room ? n : room);
            _text.append(block, take);
            total += take;
        }
        // A short block means the end of the file or a read error; in both cases what has been
        // read so far is parsed.
        if (n < sizeof block) {
            break;
        }
    }
    std::fclose(f);
    _valid = true;
    // Set only after the last append, which may move the buffer. get() and peek() read through
    // these two members.
    _textbytes = _text.value();
    _textlength = _text.length();
    _parse();
}

bool VnConfig::parse(const VnString& text) {
    _cursor = 0;
    _text = text;
    _valid = true;
    _textbytes = _text.value();
    _textlength = _text.length();
    _parse();
    return true;
}

// At the end it returns 0 and still advances. A zero byte in the text looks the same, so the
// readers test eof() first. The cast keeps bytes from 0x80 up positive, which _value() relies on.
int VnConfig::get() {
    if (_cursor < 0 || _cursor >= _textlength) {
        ++_cursor;
        return 0;
    }
    return static_cast<unsigned char>(_textbytes[_cursor++]);
}

int VnConfig::peek() const {
    if (_cursor < 0 || _cursor >= _textlength) {
        return 0;
    }
    return static_cast<unsigned char>(_textbytes[_cursor]);
}

// Blanks go first, so an indented "#" or "[" is still recognised. Each branch consumes at least
// one character, which is what ends the loop; an empty line goes to _option(), which takes its
// line feed and returns.
void VnConfig::_parse() {
    while (!eof()) {
        _whitespace();
        if (eof()) {
            break;
        }
        const int c = peek();
        if (c == '#') {
            _comment();
        } else if (c == '[') {
            _header();
        } else {
            _option();
        }
    }
}

void VnConfig::_whitespace() {
    while (!eof() && isblank3(peek())) {
        ++_cursor;
    }
}

// Skips through the next line feed, or to the end of the text.
void VnConfig::_skipline() {
    while (!eof()) {
        if (get() == '\n') {
            break;
        }
    }
}

void VnConfig::_comment() {
    _skipline();
}

// Skips through the closing bracket, wherever it lies; what follows it on the
// same line is read as a new line.
void VnConfig::_header() {
    while (!eof()) {
        if (get() == ']') {
            break;
        }
    }
}

// Blanks within a key are dropped: "worker port = 5" is stored as "workerport". A "#" ahead of the
// "=" discards the line.
void VnConfig::_option() {
    VnString key;
    while (!eof()) {
        const int c = get();
        if (isblank3(c)) {
            continue;
        }
        if (c == '\n') {
            return;  // a line without "=" stores nothing
        }
        if (c == '#') {
            _comment();
            return;
        }
        if (c == '=') {
            if (eof()) {
                return;  // an "=" that ends the text stores nothing
            }
            const VnString value = _value();
            option(key, value);
            return;
        }
        key += static_cast<char>(c);
    }
}

// The first character chooses the form: quoted, braced or bare. Each form leaves the cursor at the
// start of the next line or at the end of the text, where _parse() goes on.
VnString VnConfig::_value() {
    VnString value;
    // A value read as empty must still be a defined (empty) string.
    value = "";
    _whitespace();
    if (eof()) {
        return value;
    }
    const int first = peek();
    if (first == '\'' || first == '"') {
        ++_cursor;
        while (!eof()) {
            const int c = get();
            // A quote left open ends with its line and so does not swallow the options after it.
            if (c == '\n') {
                return value;
            }
            if (c == first) {
                _skipline();
                return value;
            }
            // Carriage returns are left out, so files with either kind of line ending give the
            // same value.
            if (c != '\r') {
                value += static_cast<char>(c);
            }
        }
        return value;
    }
    if (first == '{') {
        ++_cursor;
        int depth = 1;
        while (!eof()) {
            const int c = get();
            // Inner braces are counted and kept, as are line feeds: {a{b}c} gives a{b}c. Without
            // the closing brace the value runs to the end of the text.
            if (c == '{') {
                ++depth;
            } else if (c == '}' && --depth == 0) {
                _skipline();
                return value;
            }
            if (c != '\r') {
                value += static_cast<char>(c);
            }
        }
        return value;
    }
    while (!eof()) {
        const int c = peek();
        if (c == '\n') {
            ++_cursor;
            return value;
        }
        // A bare value stops at the first blank, "#" or byte outside ASCII, and the rest of the
        // line is dropped: a b gives a. This is why appendline() quotes values with blanks.
        if (isblank3(c) || c == '#' || c >= 0x80) {
            _skipline();
            return value;
        }
        value += static_cast<char>(c);
        ++_cursor;
    }
    return value;
}

// A missing key and an empty value look alike here; exists() tells them apart. The reference
// points into this object, so do not hold it across a change.
const VnString& VnConfig::option(const VnString& key) const {
    const VnString* v = _options.get(key);
    return v ? *v : _empty;
}

void VnConfig::option(const VnString& key, const VnString& value) {
    // Must be tested before set(), after which the key would be found and never reach the list. A
    // key set again keeps its first place.
    if (!_options.get(key)) {
        _optionlist.push(new VnString(key));
    }
    _options.set(new VnString(value), key);
}

bool VnConfig::exists(const VnString& key) const {
    return _options.get(key) != nullptr;
}

bool VnConfig::remove(const VnString& key) {
    if (_options.get(key) == nullptr) {
        return false;
    }
    // Rebuild the table without the key: the hash keeps no removal of its
    // own, and sections are small.
    VnStringHash kept;
    // The list drives the copying, so the key leaves it only after the table has been replaced.
    for (int i = 0; i < _optionlist.length(); ++i) {
        const VnString* k = _optionlist.get(i);
        if (k && !(*k == key)) {
            const VnString* v = _options.get(*k);
            if (v) {
                kept.set(new VnString(*v), *k);
            }
        }
    }
    _options.copy(kept);
    for (int i = 0; i < _optionlist.length(); ++i) {
        const VnString* k = _optionlist.get(i);
        if (k && *k == key) {
            delete _optionlist.remove(i);
            break;
        }
    }
    return true;
}

// The caller owns the returned list.
VnStringList* VnConfig::optionlist() const {
    VnStringList* list = new VnStringList;
    labels(*list);
    return list;
}

void VnConfig::labels(VnStringList& list) const {
    list.copy(_optionlist);
}

// The other's values replace those held here; keys that are new here are appended in the other's
// order.
void VnConfig::inherit(const VnConfig& other) {
    for (int i = 0; i < other._optionlist.length(); ++i) {
        const VnString* k = other._optionlist.get(i);
        if (k) {
            option(*k, other.option(*k));
        }
    }
}

// Keys held only by this object are not looked at, and an empty other matches.
bool VnConfig::matchsubset(const VnConfig& other) const {
    for (int i = 0; i < other._optionlist.length(); ++i) {
        const VnString* k = other._optionlist.get(i);
        if (k && !(option(*k) == other.option(*k))) {
            return false;
        }
    }
    return true;
}

VnString VnConfig::convert() const {
    VnString out;
    for (int i = 0; i < _optionlist.length(); ++i) {
        const VnString* k = _optionlist.get(i);
        if (k) {
            appendline(out, *k, option(*k));
        }
    }
    return out;
}

// The first line naming a held key gets its current value, even if commented out; repeats are
// dropped, and active lines with unknown keys are commented out. With a = 5 and c = 7, the
// template lines "#a = 1" and "b = 2" become "a = 5" and "#b = 2", followed by the marker and "c =
// 7".
VnString VnConfig::usetemplate(const VnString& templ) const {
    VnString out;
    out = "";
    std::unordered_set<std::string> written;
    const char* s = templ.value();
    const int n = templ.length();
    int i = 0;
    while (i < n) {
        // One logical line: a line feed inside braces belongs to it.
        int depth = 0;
        int j = i;
        while (j < n) {
            const char c = s[j];
            if (c == '{') {
                ++depth;
            } else if (c == '}') {
                --depth;
            } else if (c == '\n' && depth <= 0) {
                // Tested with <= so that a stray closing brace, which takes the depth below zero,
                // does not join the following lines.
                break;
            }
            ++j;
        }
        const VnString line(s + i, j - i);
        const int len = j - i;
        i = j + 1;
        if (len == 0) {
            out += '\n';
            continue;
        }
        // i already stands at the next line, but j is still at the end of this one, so j - len is
        // its start.
        const bool commented = s[j - len] == '#';
        const char* l = s + (j - len);
        int k = commented ? 1 : 0;
        // A key starts at the first lowercase letter, so in "## abc = 1" the second "#" and the
        // blank are passed over.
        while (k < len && !(l[k] >= 'a' && l[k] <= 'z')) {
            ++k;
        }
        bool plain = true;
        VnString key;
        if (k < len) {
            for (; k < len; ++k) {
                const char c = l[k];
                // Only a line that reaches "=" counts as a setting. "# see the manual." stops at
                // the full stop and is copied as prose.
                if (c == '=' || c == '.') {
                    break;
                }
                if (c != ' ' && c != '\t') {
                    key += c;
                }
            }
            plain = !(k < len && l[k] == '=');
        }
        if (!plain) {
            const bool known = exists(key);
            const bool done = written.count(key.str()) > 0;
            if (known && !done) {
                appendline(out, key, option(key));
                written.insert(key.str());
                continue;
            }
            if (known) {
                continue;
            }
            // A commented line with an unknown key is not caught here and is copied unchanged
            // below.
            if (!commented) {
                out += '#';
                out += line;
                out += '\n';
                written.insert(key.str());
                continue;
            }
        }
        if (line == VnString(templateMarker)) {
            continue;
        }
        out += line;
        out += '\n';
    }
    bool marked = false;
    for (int m = 0; m < _optionlist.length(); ++m) {
        const VnString* k = _optionlist.get(m);
        if (!k || written.count(k->str()) > 0) {
            continue;
        }
        if (!marked) {
            out += templateMarker;
            out += '\n';
            marked = true;
        }
        appendline(out, *k, option(*k));
    }
    if (marked) {
        out += '\n';
    }
    return out;
}

VnString VnConfig::loadtemplate(const VnString& path) const {
    return usetemplate(VnFile::load(path));
}

void VnConfig::display() const {
    VnDiagnostics::format(VnDiagnostics::kDisplay, "items: %d\n", _optionlist.length());
    for (int i = 0; i < _optionlist.length(); ++i) {
        const VnString* k = _optionlist.get(i);
        if (!k) {
            continue;
        }
        VnDiagnostics::format(VnDiagnostics::kDisplay, "%d: %s=%s\n", i, k->value(),
                              option(*k).value());
    }
}

VnString VnConfig::host() {
    char buffer[1025];
    if (::gethostname(buffer, 1024) != 0) {
        return VnString();
    }
    // gethostname need not terminate a name it had to cut, so the byte beyond the 1024 offered to
    // it is set here.
    buffer[1024] = '\0';
    return VnString(buffer);
}

int vn_config_sort_func(const VnString* a, const VnString* b) {
    const int c = a->cmp(*b);
    return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

void VnConfigList::decode() {
    int count = 0;
    restore(1, count);
    // The count only decides whether to go on; the loop below runs until there are no more tags.
    if (count <= 0) {
        return;
    }
    // List elements are object fields 10; hash entries are a string field
    // 10 (the key) followed by an object field 30 (the section).
    while (_readtag()) {
        const int id = fieldId();
        // The type is tested besides the id because in the hash form id 10 is also the key's
        // string, which is no section.
        if (fieldType() == kObject && (id == 10 || id == 30)) {
            std::unique_ptr<VnConfig> e(new VnConfig());
            restore(static_cast<short>(id), *e);
            push(e.release());
        }
        _yank();
    }
}
