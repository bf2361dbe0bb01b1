#pragma once

#include <ostream>

#include "core/VnPack.h"
#include "core/VnString.h"

class VnDebug;

// Names one farm variable without its value: the owner's id (pid), the
// class (job, global, host, scoped) and the name. Short text "12_frame";
// full name "12-job.frame".
class VnVariableId : public VnPack {
public:
    enum { kType = 130 };
    enum { kUnknown = 0, kJob = 1, kGlobal = 2, kHost = 256, kScoped = 257 };

    VnVariableId() = default;
    explicit VnVariableId(int pid) : pid_(pid) {}
    VnVariableId(int pid, const VnString& name) : pid_(pid), name_(name) {}
    explicit VnVariableId(const VnString& text) { value(text); }
    VnVariableId(const VnVariableId& other) : VnPack(other) { copy(other); }
    VnVariableId& operator=(const VnVariableId& other) {
        copy(other);
        return *this;
    }
    ~VnVariableId() override;
    void copy(const VnVariableId& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("variable_id"); }

    int pid() const { return pid_; }
    void pid(int pid) { pid_ = pid; }
    const VnString& name() const { return name_; }
    void name(const VnString& name) { name_ = name; }
    void name(const char* data, int length) { name_ = VnString(data, length); }
    int cls() const { return cls_; }
    void cls(int cls) { cls_ = cls; }

    VnString clsstring() const { return clsname(cls_); }
    void clsstring(const VnString& text) { cls_ = clscode(text); }
    // Always "pid-class.name".
    VnString fullname() const;
    void fullname(const VnString& text) { readfullname(text, pid_, cls_, name_); }

    // "pid" or "pid_name" (the name is left out when it orders below "0").
    VnString value() const;
    // pid before the first "_", name after it.
    void value(const VnString& text);

    // The class table shared with VnVariable.
    static VnString clsname(int cls);
    static int clscode(const VnString& text);
    // Reads "pid-class.name" or "class.name"; pid stays when the text does
    // not start with a number.
    static void readfullname(const VnString& text, int& pid, int& cls, VnString& name);

private:
    int pid_ = -1;
    VnString name_;
    int cls_ = 0;
};

std::ostream& operator<<(std::ostream& os, const VnVariableId& v);
VnDebug& operator<<(VnDebug& d, const VnVariableId& v);
