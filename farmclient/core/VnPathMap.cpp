/*
 * Keeps an ordered list of from-to text pairs, filled from configuration text, a file or single
 * additions, and writes it back as a "[direct]" section. The replacements live in map_ and the
 * order in keys_, so the code that adds a pair updates both. parse() and load() differ in how they
 * set up the configuration reader, then share _take(), which adds to the present entries without
 * clearing them.
 */
#include "core/VnPathMap.h"

#include "config/VnConfig.h"
#include "config/VnConfigFile.h"

namespace {

const char* const kSection = "direct";

}  // namespace

VnPathMap::VnPathMap() = default;

VnPathMap::VnPathMap(const VnString& file) {
    load(file);
}

VnPathMap::VnPathMap(const VnPathMap& other) : VnPack(other) {
    copy(other);
}

VnPathMap& VnPathMap::operator=(const VnPathMap& other) {
    if (this != &other) {
        VnPack::operator=(other);
        copy(other);
    }
    return *this;
}

VnPathMap::~VnPathMap() = default;

const VnFieldTable& VnPathMap::fields() {
    // Built on the first call and never deleted, so the table outlives static objects that may
    // still use it while the program exits.
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnPathMap, 1, map_, "direct_map"),
                                     VN_FIELD(VnPathMap, 2, keys_, "direct_list"),
                                 });
    return table;
}

void VnPathMap::parse(const VnString& text) {
    // Lines before any section header belong to "direct", so a bare list of
    // from=to lines is a path map too.
    VnConfigFile file;
    file.default_section_name(kSection);
    file.parse(text);
    _take(file, kSection);
}

void VnPathMap::load(const VnString& path) {
    // Here the reader keeps its standard default section: only an explicit
    // "[direct]" section of the file counts.
    VnConfigFile file(path, 0);
    _take(file, kSection);
}

void VnPathMap::revert(const char* data, int length) {
    // Null or empty data leaves the map as it was.
    if (data == nullptr || length <= 0)
        return;
    parse(VnString(data, length));
}

VnString VnPathMap::convert() const {
    VnString out("[direct]\n");
    // Walks keys_ and not the hash, so the lines come out in the order of addition. After adding
    // "/a" with "/b" to an empty map the text is "[direct]", then "/a=/b"; an empty map gives just
    // the header.
    for (int i = 0; i < keys_.length(); ++i) {
        const VnString* key = keys_.get(i);
        if (key == nullptr)
            continue;
        const VnString* to = map_.get(*key);
        if (to == nullptr)
            continue;
        out += *key;
        out += "=";
        out += *to;
        out += "\n";
    }
    return out;
}

bool VnPathMap::addToDirectMap(const VnString& from, const VnString& to) {
    // Test before the set() below, which would make the key look present. A known key keeps its
    // place in the order and just gets the new replacement.
    if (map_.get(from) == nullptr)
        keys_.push(new VnString(from));
    map_.set(new VnString(to), from);
    return true;
}

bool VnPathMap::valid() const {
    return map_.length() > 0;
}

void VnPathMap::copy(const VnPathMap& other) {
    copyFields(other);
}

void VnPathMap::_take(VnConfigFile& file, const char* section) {
    VnConfig* config = file.config(section);
    // Without the section nothing is added, and the entries already held stay.
    if (config == nullptr)
        return;
    VnStringList keys;
    config->labels(keys);
    for (int i = 0; i < keys.length(); ++i) {
        const VnString* key = keys.get(i);
        if (key == nullptr)
            continue;
        keys_.push(new VnString(*key));
        // set() takes the value first and the key second.
        map_.set(new VnString(config->option(*key)), *key);
    }
}
