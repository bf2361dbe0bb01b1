/*
 * Holds a job id and a callback number as one packable value. Objects are built from integers or
 * from text, and the text constructor and value() setter share one parser, so both accept the same
 * forms.
 */
#pragma once

#include <ostream>

#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"

class VnDebug;

// Names a callback of a job (callid -1: none given, -2: every callback).
// Text form: "12^0", "12^*", "12".
class VnCallbackId : public VnPack {
public:
    enum { kType = 197 };

    VnCallbackId() = default;
    explicit VnCallbackId(int id) : id_(id) {}
    VnCallbackId(int id, int callid) : id_(id), callid_(callid) {}
    // The member initialisers have already run here, and value() then assigns both ids.
    explicit VnCallbackId(const VnString& text) { value(text); }
    VnCallbackId(const VnCallbackId& other) : VnPack(other) { copy(other); }
    VnCallbackId& operator=(const VnCallbackId& other) {
        copy(other);
        return *this;
    }
    ~VnCallbackId() override = default;

    // Sets the two ids only. The copy constructor also hands other to VnPack, whereas assignment
    // leaves the base part of the target as it was.
    void copy(const VnCallbackId& other) {
        id_ = other.id_;
        callid_ = other.callid_;
    }

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("callback_id"); }

    int id() const { return id_; }
    void id(int v) { id_ = v; }
    int callid() const { return callid_; }
    void callid(int v) { callid_ = v; }

    VnString value() const;
    void value(const VnString& text);

private:
    int id_ = -1;
    int callid_ = -1;
};

std::ostream& operator<<(std::ostream& os, const VnCallbackId& c);
VnDebug& operator<<(VnDebug& d, const VnCallbackId& c);
