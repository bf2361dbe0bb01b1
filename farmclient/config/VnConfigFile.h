#pragma once

// A configuration text of named sections, one VnConfig per section.
// Sections may take over the options of parent sections («[node] : base»)
// and options may refer to one another («$key», «${key}», «$section.key»,
// «$self.key», «$section._»). The reader is stricter than the one-section
// reader of VnConfig: values lose the blanks between their words unless
// quoted, and the first line that is neither an assignment nor a header ends
// the reading.

#include "config/VnConfig.h"
#include "core/VnBase.h"
#include "core/VnString.h"

class VnStringList;

class VnConfigFile : public VnBase {
public:
    enum { kType = 80 };
    // Qualified references are followed at most this deep; a cycle such as
    // «x = $self.x» then ends with an empty text for the innermost step.
    static constexpr int maxReferenceDepth = 16;
    // One header names at most this many sections; a range such as
    // «[n1-10000000]» would otherwise make millions of them.
    static constexpr int maxSectionsPerHeader = 10000;
    // Resolving follows references, each a walk over a value's tokens; one
    // reading walks at most this many tokens in all, so that values that
    // refer to themselves several times cannot blow up. Whatever is still
    // unresolved then reads as empty.
    static constexpr int maxResolveSteps = 4000000;
    // A resolved value stops growing at this size.
    static constexpr int maxValueBytes = 1024 * 1024;

    VnConfigFile();
    // Reads the whole file (a missing one reads as empty) and parses it; with
    // lowercase off, section names keep their case.
    VnConfigFile(const VnString& path, bool lowercase);
    VnConfigFile(const VnConfigFile&) = delete;
    VnConfigFile& operator=(const VnConfigFile&) = delete;
    ~VnConfigFile() override;

    int type() const override { return kType; }

    void parse(const VnString& text);
    // The section of that name, still owned by the file, or null.
    VnConfig* config(const VnString& name) const;
    // Appends copies of the section names in the table's order.
    void keys(VnStringList& list) const;

    const VnString& default_section_name() const { return _defaultname; }
    void default_section_name(const VnString& name) { _defaultname = name; }
    bool lowercase() const { return _lowercase; }
    void lowercase(bool on) { _lowercase = on; }

    void display() const;
    // Deep copies of every section; the caller owns the table.
    VnConfigHash* export_hash() const;
    // Gives up every section without deleting it and leaves the file empty.
    void release();

    static void tokenize(const VnString& text, VnStringList& list);
    static void stringtokenize(const VnString& text, VnStringList& list);

    VnString _localvalue(const VnString& name, const VnString& value) const;
    VnString _value(const VnString& section, const VnString& self, const VnString& value) const;

private:
    VnString _resolve(const VnString& section, const VnString& self, const VnString& value,
                      int depth, int& budget) const;
    VnConfig* _section(const VnString& name, VnStringList& created);

    VnConfigHash _sections;
    VnString _defaultname;
    bool _lowercase = false;
};
