#pragma once

#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"

// A farm domain with its region and id (-1: none). Supervisor discovery sends
// one, and a host that joins a domain receives one back.
class VnDomain : public VnPack {
public:
    enum { kType = 62 };

    VnDomain() = default;
    explicit VnDomain(const VnString& name) : value_(name) {}
    VnDomain(const VnString& name, int id) : value_(name), id_(id) {}
    VnDomain(const VnString& name, const VnString& region) : value_(name), region_(region) {}
    VnDomain(const VnString& name, const VnString& region, int id)
        : value_(name), region_(region), id_(id) {}
    VnDomain(const VnDomain& other);
    VnDomain& operator=(const VnDomain& other);
    ~VnDomain() override = default;

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("domain"); }

    void copy(const VnDomain& other);

    const VnString& value() const { return value_; }
    void value(const VnString& name) { value_ = name; }
    const VnString& region() const { return region_; }
    void region(const VnString& region) { region_ = region; }
    int id() const { return id_; }
    void id(int id) { id_ = id; }

private:
    VnString value_;
    VnString region_;
    int id_ = -1;
};
