/*
 * Classifies a path text by its form alone and rewrites such texts; no call here reaches the file
 * system. The constructor and value() run analyse() and cache its answer in pathtype_, which
 * isFullPath() and root() then rely on. strip() and match() work on component lists from split(),
 * which treats both slash kinds as separators and drops empty components. translate() runs the
 * text through the keys of a path map in list order. chomp() recognises only forward slashes, so
 * text with backslashes goes through normalize() first.
 */
#include "core/VnPath.h"

#include "core/VnPathMap.h"

namespace {

bool isLetter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isSeparator(int c) {
    return c == '/' || c == '\\';
}

// Letter, ":" and "/" at the start: a drive path written with forward slashes.
bool hasDriveSlash(const VnString& text) {
    return text.length() >= 3 && isLetter(text.get(0)) && text.get(1) == ':' && text.get(2) == '/';
}

}  // namespace

VnPath::VnPath() = default;

VnPath::VnPath(const VnString& text) : text_(text), pathtype_(analyse(text)) {}

// Reclassifies along with the assignment. Text edited through the reference returned by the other
// value() keeps the old pathtype_ until this is called.
void VnPath::value(const VnString& text) {
    text_ = text;
    pathtype_ = analyse(text_);
}

VnString VnPath::pathtypestring() const {
    switch (pathtype_) {
        case kUnc:
            return VnString("unc");
        case kDos:
            return VnString("dos");
        case kUnix:
            return VnString("unix");
        case kNfs:
            return VnString("nfs");
        default:
            return VnString("unknown");
    }
}

bool VnPath::isFullPath() const {
    switch (pathtype_) {
        case kUnc:
        case kNfs:
            return true;
        case kUnix:
            return text_.get(0) == '/';
        case kDos:
            // Backslashes alone make a text kDos, so "dir\file" has that type but is relative;
            // only a letter, a colon and a separator, as in "C:\jobs", make it full.
            return text_.length() >= 3 && isLetter(text_.get(0)) && text_.get(1) == ':' &&
                   isSeparator(text_.get(2));
        default:
            return false;
    }
}

void VnPath::root(const VnString& dir) {
    if (isFullPath())
        return;
    VnString joined(dir);
    // An empty dir also gets the slash, so "a/b" becomes "/a/b"; with "/jobs" it becomes
    // "/jobs/a/b".
    if (dir.length() == 0 || dir.get(dir.length() - 1) != '/')
        joined += "/";
    joined += text_;
    // Assign through value() so that the joined text is classified anew: a relative "a/b" of
    // unknown type turns into kUnix under "/jobs".
    value(joined);
}

VnString VnPath::strip(const VnString& prefix, int style) const {
    const int skip = match(prefix, text_);
    // With no component in common the text comes back as it was, with its own separators and not
    // those of the style.
    if (skip == 0)
        return text_;
    const char* separator = "";
    if (style == kUnknown || style == kUnix || style == kNfs) {
        separator = "/";
    } else if (style == kUnc || style == kDos) {
        separator = "\\";
    }
    VnStringList parts;
    split(text_, parts);
    VnString out;
    // The separator goes before each remaining component, so the result starts with one:
    // "/jobs/a/b" without "/jobs" gives "/a/b" in Unix style and "\a\b" in DOS style. If nothing
    // remains, the result is empty.
    for (int i = skip; i < parts.length(); ++i) {
        out += separator;
        out += *parts.get(i);
    }
    return out;
}

VnString VnPath::translate(VnPathMap& map) const {
    VnString out(text_);
    VnStringList& keys = map.directmap_keys();
    for (int i = 0; i < keys.length(); ++i) {
        const VnString* key = keys.get(i);
        if (key == nullptr || key->length() == 0)
            continue;
        const VnString* to = map.directmap().get(*key);
        if (to == nullptr)
            continue;
        // Each replacement works on the result of the earlier ones, so a later key can match text
        // that an earlier key put in. The key order therefore affects the outcome.
        out = out.replacevalue(*key, *to, 1);
    }
    return out;
}

int VnPath::analyse(const VnString& text) {
    const int n = text.length();
    if (n == 0)
        return kUnknown;
    // This test precedes the Unix one, so a single backslash anywhere makes "/a\b" kDos. Two
    // leading backslashes with something after them make kUnc.
    if (text.haschar('\\')) {
        if (n > 2 && text.get(0) == '\\' && text.get(1) == '\\')
            return kUnc;
        return kDos;
    }
    // Must come before the scan for a colon below, which would take "C:/jobs" for an NFS host
    // named "C".
    if (hasDriveSlash(text))
        return kDos;
    if (text.get(0) == '/')
        return kUnix;
    if (n > 2) {
        // host:/export/dir: a ":" that comes before the first "/".
        for (int i = 0; i < n; ++i) {
            const int c = text.get(i);
            if (c == '/')
                break;
            if (c == ':') {
                for (int j = i + 1; j < n; ++j) {
                    if (text.get(j) == '/')
                        return kNfs;
                }
                break;
            }
        }
    }
    return kUnknown;
}

void VnPath::split(const VnString& text, VnStringList& out) {
    const int n = text.length();
    int start = 0;
    for (int i = 0; i <= n; ++i) {
        // The end of the text counts as a separator, which flushes the last component; testing i
        // == n first avoids reading past the end. Leading, doubled and trailing separators give no
        // component: "//a/b/" yields "a" and "b".
        if (i == n || isSeparator(text.get(i))) {
            if (i > start)
                out.push(new VnString(text.value() + start, i - start));
            start = i + 1;
        }
    }
}

int VnPath::match(const VnString& a, const VnString& b) {
    VnStringList pa;
    VnStringList pb;
    split(a, pa);
    split(b, pb);
    if (pa.length() == 0 || pb.length() == 0)
        return 0;
    if (pb.length() < pa.length())
        return 0;
    int count = 0;
    for (int i = 0; i < pa.length(); ++i) {
        if (pa.get(i)->compare(*pb.get(i), 0))
            ++count;
    }
    return count;
}

VnString VnPath::chomp(const VnString& text, int n) {
    int pos = text.length() - 1;
    for (int k = 0; k < n && pos >= 0; ++k) {
        // Each round drops trailing slashes, then one component, then the slashes before it.
        // "/a/b/c" and "/a/b/c/" both become "/a/b/" for n = 1; when the components run out, the
        // result is "/".
        while (pos >= 0 && text.get(pos) == '/')
            --pos;
        while (pos >= 0 && text.get(pos) != '/')
            --pos;
        while (pos >= 0 && text.get(pos) == '/')
            --pos;
    }
    VnString out;
    if (pos >= 0)
        out.copy(text.value(), pos + 1);
    out += "/";
    return out;
}

VnString VnPath::normalize(const VnString& text) {
    VnString out(text);
    for (int i = 0; i < out.length(); ++i) {
        if (out.get(i) == '\\')
            out.set(i, '/');
    }
    return out;
}
