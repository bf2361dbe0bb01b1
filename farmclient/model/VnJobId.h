#pragma once

#include <ostream>

#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"

class VnDebug;

// Names a job (subid -1), one of its instances (subid >= 0) or every
// instance (subid -2). Text form: "12", "12.3", "12.*".
class VnJobId : public VnPack {
public:
    enum { kType = 19 };
    static constexpr int kWholeJob = -1;
    static constexpr int kEveryInstance = -2;

    VnJobId() = default;
    explicit VnJobId(int id) : id_(id) {}
    VnJobId(int id, int subid) : id_(id), subid_(subid) {}
    explicit VnJobId(const VnString& text) { value(text); }
    VnJobId(const VnJobId& other) : VnPack(other) { copy(other); }
    VnJobId& operator=(const VnJobId& other) {
        copy(other);
        return *this;
    }
    ~VnJobId() override = default;

    void copy(const VnJobId& other) {
        id_ = other.id_;
        subid_ = other.subid_;
    }

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("job_id"); }

    int id() const { return id_; }
    void id(int v) { id_ = v; }
    int subid() const { return subid_; }
    void subid(int v) { subid_ = v; }
    // id modulo n, with the sign of id; n must be positive.
    int sid(int n) const { return id_ % n; }

    VnString value() const;
    void value(const VnString& text);

private:
    int id_ = -1;
    int subid_ = -1;
};

std::ostream& operator<<(std::ostream& os, const VnJobId& j);

// Splits an id text at its first separator: head number and the tail after
// it (empty when there is no separator or nothing follows it). Shared by the
// job, work and callback ids.
int _vn_id_split(const VnString& text, char separator, VnString& tail);
// The second member of an id text: -1 for an empty tail, -2 for "*".
int _vn_id_second(const VnString& tail);
VnDebug& operator<<(VnDebug& d, const VnJobId& j);
