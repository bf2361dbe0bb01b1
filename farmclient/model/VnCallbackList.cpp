/*
 * Appends callbacks read from a configuration file, one for each section that gives both a
 * language and its code.
 */
#include "model/VnCallbackList.h"

#include <memory>

#include "config/VnConfig.h"
#include "config/VnConfigFile.h"
#include "core/VnStringList.h"

void VnCallbackList::load(const VnString& path) {
    static const VnString kLanguage("language");
    static const VnString kCode("code");
    static const VnString kMax("max");
    const VnConfigFile file(path, false);
    VnStringList sections;
    file.keys(sections);
    for (int i = 0; i < sections.length(); ++i) {
        const VnString* section = sections.get(i);
        const VnConfig* config = section != nullptr ? file.config(*section) : nullptr;
        if (config == nullptr) {
            continue;
        }
        const VnString& language = config->option(kLanguage);
        const VnString& code = config->option(kCode);
        if (language.length() == 0 || code.length() == 0) {
            continue;
        }
        std::unique_ptr<VnCallback> cb(new VnCallback());
        cb->triggers(*section);
        cb->code(code);
        // An unrecognised language does not drop the section: the callback is still added, with
        // language 5.
        cb->languagestring(language);
        const VnString& max = config->option(kMax);
        // Without a max option the callback keeps its default maximum of -1.
        if (max.length() > 0) {
            cb->maximum(max.integervalue());
        }
        // The list takes the object over here; until then the unique_ptr frees it if a step
        // throws.
        push(cb.release());
    }
}
