#pragma once

// One section of farm configuration: options (key and value, both plain
// byte strings) kept in the order their keys first appeared. A VnConfig is
// at the same time the reader of the farm configuration text (section
// headers are skipped, so a whole multi-section file lands in one set), a
// writer of that text, alone or poured into a template whose comments and
// layout are kept, and a farm record that the supervisor and the workers
// send when asked for their configuration.

#include "core/VnAddress.h"
#include "core/VnFieldTable.h"
#include "core/VnHash.h"
#include "core/VnList.h"
#include "core/VnPack.h"
#include "core/VnString.h"
#include "core/VnStringHash.h"
#include "core/VnStringList.h"

class VnConfig : public VnPack {
public:
    enum { kType = 50 };
    // The marker a template is given before the options it lacked.
    static const char* const templateMarker;
    // Larger files are read only this far: the text must fit a string.
    static constexpr int maxFileBytes = 256 * 1024 * 1024;

    VnConfig();
    explicit VnConfig(const VnString& path);
    // A copy starts not valid, with no text of its own.
    VnConfig(const VnConfig& other);
    // Keeps this section's text, cursor and valid flag.
    VnConfig& operator=(const VnConfig& other);
    ~VnConfig() override;

    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("config"); }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }

    void copy(const VnConfig& other);

    // Reads and parses the file; valid() tells whether it could be opened.
    void load(const VnString& path);
    bool parse(const VnString& text);
    bool revert(const VnString& text) { return parse(text); }
    bool valid() const { return _valid; }

    const VnString& option(const VnString& key) const;
    void option(const VnString& key, const VnString& value);
    bool exists(const VnString& key) const;
    bool remove(const VnString& key);
    int count() const { return _optionlist.length(); }

    // The keys in order, as a new list the caller owns.
    VnStringList* optionlist() const;
    // Replaces the list's contents with the keys in order.
    void labels(VnStringList& list) const;

    void inherit(const VnConfig& other);
    bool matchsubset(const VnConfig& other) const;

    VnString convert() const;
    VnString usetemplate(const VnString& templ) const;
    VnString loadtemplate(const VnString& path) const;
    void display() const;

    const VnString& name() const { return _name; }
    void name(const VnString& text) { _name = text; }
    const VnAddress& address() const { return _address; }
    void address(const VnAddress& addr) { _address.copy(addr); }
    static VnString host();

    bool eof() const { return _cursor >= _textlength; }
    int get();
    int peek() const;

private:
    void _parse();
    void _whitespace();
    void _comment();
    void _header();
    void _option();
    VnString _value();
    void _skipline();
    void _rebuildlist();

    VnAddress _address;
    VnString _name;
    VnStringList _optionlist;
    VnStringHash _options;
    int _cursor = 0;
    VnString _text;
    bool _valid = false;
    VnString _empty;
    const char* _textbytes = nullptr;
    int _textlength = 0;
};

// Sort comparison of two keys: 1 when a sorts after b, -1 before, 0 equal.
int vn_config_sort_func(const VnString* a, const VnString* b);

// Code 51 names both the list and the hash of sections, and a received
// content of that code is made a list. So the list also reads the hash's
// binary form (a key text and a section per entry): it keeps every section,
// whose own name says what the key said, and skips the key texts.
class VnConfigList : public VnList<VnConfig> {
public:
    enum { kType = 51 };
    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("config_list"); }
    void decode() override;
};
VN_NAMED_HASH(VnConfigHash, VnConfig, 51, "config_list");
