/*
 * Translates a callback's stored texts and codes into usable forms: language codes to and from
 * names, the trigger expression into events, and the ready text into a hash of flags. The language
 * conversions share one table, so a row added there serves both directions. Copying and the wire
 * format rest on the field table at the end.
 */
#include "model/VnCallback.h"

#include <cstring>
#include <memory>

#include "config/VnExpression.h"
#include "core/VnFieldTable.h"
#include "core/VnStringHash.h"
#include "core/VnStringList.h"
#include "model/VnEvent.h"
#include "model/VnEventList.h"

namespace {

struct LanguageRow {
    int code;
    const char* name;
};

constexpr LanguageRow kLanguages[] = {
    {VnCallback::kPerl, "perl"},
    {VnCallback::kPython, "python"},
    {VnCallback::kTcl, "tcl"},
    {VnCallback::kVorn, "vorn"},
    {VnCallback::kPost, "post"},
    {VnCallback::kMail, "mail"},
    {VnCallback::kDependency, "dependency"},
    {VnCallback::kAutoWrangling, "auto_wrangling"},
};

}  // namespace

void VnCallback::copy(const VnCallback& o) {
    copyFields(o);
}

const char* VnCallback::languageName(int code) {
    for (const LanguageRow& r : kLanguages) {
        if (r.code == code) {
            return r.name;
        }
    }
    return "unknown";
}

VnString VnCallback::languagestring() const {
    return VnString(languageName(language_));
}

// The match is exact and case-sensitive: "perl5" and "Perl" both end as kUnrecognised. Comparing
// lengths first also keeps memcmp within both texts.
void VnCallback::languagestring(const VnString& name) {
    for (const LanguageRow& r : kLanguages) {
        if (name.length() == static_cast<int>(std::strlen(r.name)) &&
            std::memcmp(name.value(), r.name, name.length()) == 0) {
            language_ = r.code;
            return;
        }
    }
    language_ = kUnrecognised;
}

// Appends to events without clearing it. Terms that are not valid event names are dropped, and the
// events come in the key order of the hash, not in the order of the expression.
void VnCallback::triggers(VnEventList& events) const {
    VnStringList terms;
    VnExpression::callbacktokenize(triggers_, terms);
    // A hash so that a name given twice yields one event.
    VnStringHash names;
    for (int i = 0; i < terms.length(); ++i) {
        const VnString* term = terms.get(i);
        if (term != nullptr && VnEvent::isvalid(*term)) {
            names.set(new VnString(*term), *term);
        }
    }
    VnStringList keys;
    names.keys(keys);
    for (int i = 0; i < keys.length(); ++i) {
        const VnString* key = keys.get(i);
        if (key != nullptr) {
            std::unique_ptr<VnEvent> e(new VnEvent());
            e->fullname(*key);
            // The list takes over the event, so the smart pointer must let go of it here.
            events.push(e.release());
        }
    }
    // The keys are the hash's own: hand them back before the list goes.
    keys.forget();
}

// Reads records of a name, a space and a one-character flag, with one separator character between
// records. For "a 1 b 0" the first space is at 1, the flag at 2 and the next name at 4, giving a=1
// and b=0. An empty text adds nothing.
void VnCallback::ready(VnStringHash& flags) const {
    const char* p = ready_.value();
    const int n = ready_.length();
    int pos = 0;
    while (pos < n) {
        int space = pos;
        while (space < n && p[space] != ' ') {
            ++space;
        }
        // A last name without a space and flag has no flag: skipped, never
        // read past the end.
        if (space + 1 >= n) {
            break;
        }
        flags.set(new VnString(p + space + 1, 1), VnString(p + pos, space - pos));
        // Steps over the space, the flag and the separator; the separator's value is not checked.
        pos = space + 3;
    }
}

// Rows are not in id order and 7 is not used; the explicit id ties a row to its field, so rows can
// move but ids must stay.
const VnFieldTable& VnCallback::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnCallback, 1, id_, "id"),
                                     VN_FIELD(VnCallback, 10, pid_, "pid"),
                                     VN_FIELD(VnCallback, 3, code_, "code"),
                                     VN_FIELD(VnCallback, 6, triggers_, "triggers"),
                                     VN_FIELD(VnCallback, 2, language_, "language"),
                                     VN_FIELD(VnCallback, 5, maximum_, "max"),
                                     VN_FIELD(VnCallback, 4, count_, "count"),
                                     VN_FIELD(VnCallback, 9, user_, "user"),
                                     VN_FIELD(VnCallback, 8, ready_, "ready"),
                                     VN_FIELD(VnCallback, 11, lastupdate_, "lastupdate"),
                                 });
    return table;
}
