#pragma once

#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"
#include "core/VnStringHash.h"
#include "core/VnStringList.h"

class VnConfigFile;

// Ordered table of path prefixes and their replacements, read from the
// "[direct]" section of configuration text and carried in job records and
// worker assignments. Keys are applied in the order they were added.
class VnPathMap : public VnPack {
public:
    VnPathMap();
    explicit VnPathMap(const VnString& file);
    VnPathMap(const VnPathMap& other);
    VnPathMap& operator=(const VnPathMap& other);
    ~VnPathMap() override;

    enum { kType = 154 };
    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("pathmap"); }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }

    void parse(const VnString& text);
    void load(const VnString& file);
    void revert(const VnString& text) { parse(text); }
    void revert(const char* data, int length);
    VnString convert() const;

    bool addToDirectMap(const VnString& from, const VnString& to);
    VnStringHash& directmap() { return map_; }
    const VnStringHash& directmap() const { return map_; }
    VnStringList& directmap_keys() { return keys_; }
    const VnStringList& directmap_keys() const { return keys_; }
    bool valid() const;
    bool is_empty() const { return !valid(); }
    void copy(const VnPathMap& other);

private:
    void _take(VnConfigFile& file, const char* section);

    VnStringHash map_;
    VnStringList keys_;
};
