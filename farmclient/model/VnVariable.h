#pragma once

#include <ostream>

#include "core/VnPack.h"
#include "core/VnString.h"
#include "core/VnTime.h"
#include "model/VnVariableId.h"

// A farm variable: a named text owned by a job (pid), a worker, a scope or
// the whole farm, with the time it was last set. Full name "12-job.frame";
// a global variable has no owner part ("global.site").
class VnVariable : public VnPack {
public:
    enum { kType = 120 };

    VnVariable() = default;
    explicit VnVariable(int pid) : pid_(pid) {}
    explicit VnVariable(const VnString& value) : value_(value) {}
    VnVariable(const VnVariable& other) : VnPack(other) { copy(other); }
    VnVariable& operator=(const VnVariable& other) {
        copy(other);
        return *this;
    }
    ~VnVariable() override;
    void copy(const VnVariable& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("variable"); }

    int pid() const { return pid_; }
    void pid(int pid) { pid_ = pid; }
    const VnString& name() const { return name_; }
    void name(const VnString& name) { name_ = name; }
    void name(const char* data, int length) { name_ = VnString(data, length); }
    const VnString& value() const { return value_; }
    void value(const VnString& value) { value_ = value; }
    void value(const char* data, int length) { value_ = VnString(data, length); }
    int cls() const { return cls_; }
    void cls(int cls) { cls_ = cls; }
    const VnTime& lastupdate() const { return lastupdate_; }
    void lastupdate(const VnTime& t) { lastupdate_ = t; }

    VnString clsstring() const { return VnVariableId::clsname(cls_); }
    void clsstring(const VnString& text) { cls_ = VnVariableId::clscode(text); }
    VnString fullname() const;
    void fullname(const VnString& text) { VnVariableId::readfullname(text, pid_, cls_, name_); }

private:
    int pid_ = -1;
    VnString name_;
    VnString value_;
    int cls_ = 0;
    VnTime lastupdate_;
};

std::ostream& operator<<(std::ostream& os, const VnVariable& v);
