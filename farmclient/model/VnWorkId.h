#pragma once

#include <ostream>

#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"

class VnDebug;

// Names a work item of a job. Text form: "12:frame0001" (everything after
// the first colon is the name).
class VnWorkId : public VnPack {
public:
    enum { kType = 59 };

    VnWorkId() = default;
    explicit VnWorkId(int id) : id_(id) {}
    VnWorkId(int id, const VnString& name) : id_(id), name_(name) {}
    explicit VnWorkId(const VnString& text) { value(text); }
    VnWorkId(const VnWorkId& other) : VnPack(other) { copy(other); }
    VnWorkId& operator=(const VnWorkId& other) {
        copy(other);
        return *this;
    }
    ~VnWorkId() override = default;

    void copy(const VnWorkId& other) {
        id_ = other.id_;
        name_ = other.name_;
        workid_ = other.workid_;
    }

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("work_id"); }

    int id() const { return id_; }
    void id(int v) { id_ = v; }
    const VnString& name() const { return name_; }
    void name(const VnString& v) { name_ = v; }
    int workid() const { return workid_; }
    void workid(int v) { workid_ = v; }

    VnString value() const;
    // Sets id and name; workid is left as it was.
    void value(const VnString& text);

private:
    int id_ = -1;
    VnString name_;
    int workid_ = -1;
};

std::ostream& operator<<(std::ostream& os, const VnWorkId& w);
VnDebug& operator<<(VnDebug& d, const VnWorkId& w);
