#pragma once

#include <ostream>

#include "core/VnPack.h"
#include "core/VnString.h"

// A job's claim on a resource: "class.name=count[suffix][maximum]". A host
// reservation may be greedy: "+" (-1) takes what is free, "*" or "all" (-2)
// wants the resource to itself, "-" (-3); a maximum caps a greedy claim.
class VnReservation : public VnPack {
public:
    enum { kType = 27 };
    enum { kPlain = 0, kPlus = -1, kAll = -2, kMinus = -3 };

    VnReservation() = default;
    VnReservation(int cls, const VnString& name, int count)
        : name_(name), count_(count), cls_(cls) {}
    explicit VnReservation(const VnString& text) { fullname(text); }
    VnReservation(const VnReservation& other) : VnPack(other) { copy(other); }
    VnReservation& operator=(const VnReservation& other) {
        copy(other);
        return *this;
    }
    ~VnReservation() override;
    void copy(const VnReservation& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("reservation"); }

    const VnString& name() const { return name_; }
    void name(const VnString& name) { name_ = name; }
    int count() const { return count_; }
    void count(int count) { count_ = count; }
    int cls() const { return cls_; }
    void cls(int cls) { cls_ = cls; }
    int maximum() const { return maximum_; }
    void maximum(int maximum) { maximum_ = maximum; }
    int greediness() const { return greediness_; }
    void greediness(int greediness) { greediness_ = greediness; }

    VnString clsstring() const;
    void clsstring(const VnString& text);
    VnString resname() const;
    void resname(const VnString& text);
    VnString fullname() const;
    void fullname(const VnString& text);

    // Booked on the worker itself (host, scoped, scopedlicense).
    bool ishost() const;
    // Counted farm-wide (classes 3 to 8).
    bool isglobal() const;

private:
    VnString name_;
    int count_ = 1;
    int cls_ = 0;
    int maximum_ = 0;
    int greediness_ = 0;
};

std::ostream& operator<<(std::ostream& os, const VnReservation& r);
