#pragma once

#include <memory>
#include <ostream>

#include "core/VnClampedInt.h"
#include "core/VnPack.h"
#include "core/VnString.h"

class VnReservation;
class VnStringHash;
class VnValue;

// One counted resource of a worker or of the farm ("host.processors"): how
// much exists (total) and how much is booked (used). Its text form is
// "class.name=used/total", or "class.name=<monitor kind> <settings>" when a
// value monitor supplies the total.
class VnResource : public VnPack {
public:
    enum { kType = 10 };
    // Resource classes, shared with reservations.
    enum {
        kUnknown = 0,
        kUnlimited = 1,
        kHost = 2,
        kGlobal = 3,
        kScoped = 4,
        kLicense = 5,
        kScopedLicense = 6,
        kGlobalHost = 7,
        kLicenseHost = 8,
    };

    VnResource();
    VnResource(int cls, const VnString& name, int total, int used);
    explicit VnResource(const VnString& text);
    // Copies name, total, used and class; the monitor stays with the original.
    VnResource(const VnResource& other);
    VnResource& operator=(const VnResource& other);
    ~VnResource() override;
    void copy(const VnResource& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("resource"); }

    const VnString& name() const { return name_; }
    void name(const VnString& name) { name_ = name; }
    int total() const { return total_; }
    void total(int total) { total_ = total; }
    // Takes ownership of the monitor (null drops the current one).
    void total(VnValue* monitor);
    int used() const { return used_; }
    void used(int used) { used_ = used; }
    int cls() const { return cls_; }
    void cls(int cls) { cls_ = cls; }
    const VnValue* monitor() const { return monitor_.get(); }

    VnString clsstring() const { return clsname(cls_); }
    void clsstring(const VnString& text) { cls_ = clscode(text); }
    VnString resname() const;
    void resname(const VnString& text);
    VnString fullname() const;
    void fullname(const VnString& text);
    VnString simplename() const;

    int avail() const { return vnClampedSub(total_, used_); }
    bool works(const VnReservation& r) const;
    bool check(const VnReservation& r) const;
    bool accept(const VnReservation& r);
    bool release(const VnReservation& r);
    void clear() { used_ = 0; }
    // Recomputes total from the monitor; true when total changed.
    bool refresh(VnStringHash& variables);

    // The class table: "unknown" for codes outside 1-8; 0 for a name that is
    // not exactly one of the names of 1-8.
    static VnString clsname(int cls);
    static int clscode(const VnString& name);
    // Splits at the first "."; without one the whole text is the class name.
    static void splitname(const VnString& text, VnString& clsname, VnString& name);
    // A monitor's text after "=": its kind, then its settings as one braced,
    // quoted or plain word.
    static VnString monitortext(const VnValue& monitor);

private:
    VnString name_;
    int total_ = 0;
    int used_ = 0;
    int cls_ = 0;
    std::unique_ptr<VnValue> monitor_;
};

std::ostream& operator<<(std::ostream& os, const VnResource& r);
