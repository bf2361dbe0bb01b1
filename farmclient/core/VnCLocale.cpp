/*
 * Switches the calling thread to the C locale for the lifetime of an object and puts the previous
 * locale back in the destructor.
 */
#include "core/VnCLocale.h"

locale_t VnCLocale::c() {
    // Function-local static: initialised exactly once even with many threads.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

VnCLocale::VnCLocale() : previous_(static_cast<locale_t>(nullptr)) {
    locale_t loc = c();
    if (loc != static_cast<locale_t>(nullptr)) {
        previous_ = uselocale(loc);
    }
}

VnCLocale::~VnCLocale() {
    // Null means nothing was switched.
    if (previous_ != static_cast<locale_t>(nullptr)) {
        uselocale(previous_);
    }
}
