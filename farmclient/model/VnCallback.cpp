#include "model/VnCallback.h"

#include <cstring>
#include <memory>

#include "config/VnExpression.h"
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
    pid_ = o.pid_;
    id_ = o.id_;
    triggers_ = o.triggers_;
    lastupdate_ = o.lastupdate_;
    code_ = o.code_;
    language_ = o.language_;
    user_ = o.user_;
    count_ = o.count_;
    maximum_ = o.maximum_;
    ready_ = o.ready_;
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
            events.push(e.release());
        }
    }
    // The keys are the hash's own: hand them back before the list goes.
    keys.forget();
}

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
        pos = space + 3;
    }
}

void VnCallback::encode() {
    store(1, id_);
    store(10, pid_);
    store(3, code_);
    store(6, triggers_);
    store(2, language_);
    store(5, maximum_);
    store(4, count_);
    store(9, user_);
    store(8, ready_);
    store(11, lastupdate_);
}

void VnCallback::decode() {
    restore(1, id_);
    restore(10, pid_);
    restore(3, code_);
    restore(6, triggers_);
    restore(2, language_);
    restore(5, maximum_);
    restore(4, count_);
    restore(9, user_);
    restore(8, ready_);
    restore(11, lastupdate_);
}

namespace {
const VnString kId("id");
const VnString kPid("pid");
const VnString kCode("code");
const VnString kTriggers("triggers");
const VnString kLanguage("language");
const VnString kMax("max");
const VnString kCount("count");
const VnString kUser("user");
const VnString kReady("ready");
const VnString kLastupdate("lastupdate");
}  // namespace

void VnCallback::encodeXML() {
    storeXML(kId, id_);
    storeXML(kPid, pid_);
    storeXML(kCode, code_);
    storeXML(kTriggers, triggers_);
    storeXML(kLanguage, language_);
    storeXML(kMax, maximum_);
    storeXML(kCount, count_);
    storeXML(kUser, user_);
    storeXML(kReady, ready_);
    storeXML(kLastupdate, lastupdate_);
}

void VnCallback::decodeXML() {
    restoreXML(kId, id_);
    restoreXML(kPid, pid_);
    restoreXML(kCode, code_);
    restoreXML(kTriggers, triggers_);
    restoreXML(kLanguage, language_);
    restoreXML(kMax, maximum_);
    restoreXML(kCount, count_);
    restoreXML(kUser, user_);
    restoreXML(kReady, ready_);
    restoreXML(kLastupdate, lastupdate_);
}
