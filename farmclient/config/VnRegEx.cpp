/*
 * Tests a text against a pattern with PCRE2, compiling, matching and freeing within a single call.
 * Both public match() forms end in _match(), where a null list means that only the yes or no is
 * wanted. After a false result, error() tells a pattern that did not compile from a text that did
 * not match.
 */
#include "config/VnRegEx.h"

#include <pcre2.h>

#include "core/VnStringList.h"

namespace {

// Room for the whole match and 33 groups, as the farm's other tools allow;
// a match that sets a later group reports no groups at all.
const uint32_t kGroupPairs = 34;

}  // namespace

VnRegEx::VnRegEx(const VnString& pattern) : _pattern(pattern) {}

void VnRegEx::caseless(bool on) {
    if (on) {
        _options |= caselessBit;
    } else {
        _options &= ~caselessBit;
    }
}

bool VnRegEx::match(const VnString& text) {
    return _match(text, nullptr);
}

bool VnRegEx::match(const VnString& text, VnStringList& list) {
    return _match(text, &list);
}

bool VnRegEx::_match(const VnString& text, VnStringList* list) {
    _error.clear();
    const uint32_t options = (_options & caselessBit) ? PCRE2_CASELESS : 0;
    int errorcode = 0;
    PCRE2_SIZE erroroffset = 0;
    // The pattern ends at its first zero byte, whereas the text is passed with its length.
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(_pattern.value()), PCRE2_ZERO_TERMINATED,
                      options, &errorcode, &erroroffset, nullptr);
    if (!code) {
        PCRE2_UCHAR message[256];
        if (pcre2_get_error_message(errorcode, message, sizeof message) < 0) {
            _error = "regular expression does not compile";
        } else {
            _error = reinterpret_cast<const char*>(message);
        }
        return false;
    }
    pcre2_match_data* data = pcre2_match_data_create(list ? kGroupPairs : 2, nullptr);
    bool matched = false;
    if (data) {
        const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.value()),
                                   static_cast<PCRE2_SIZE>(text.length()), 0, 0, data, nullptr);
        // A result of 0 still is a match: it says that the groups did not fit into the match data.
        matched = rc >= 0;
        if (list && rc >= 2) {
            const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
            // rc is one more than the highest group that was set, so later groups add nothing to
            // the list. For (a)|(b), the text "b" gives rc 3 and appends "" and "b", while "a"
            // gives rc 2 and appends only "a".
            for (int i = 1; i < rc; ++i) {
                const PCRE2_SIZE start = ovector[2 * i];
                const PCRE2_SIZE end = ovector[2 * i + 1];
                if (start == PCRE2_UNSET || end < start) {
                    list->push(new VnString());
                } else {
                    list->push(new VnString(text.value() + start, static_cast<int>(end - start)));
                }
            }
        }
        pcre2_match_data_free(data);
    }
    pcre2_code_free(code);
    return matched;
}
