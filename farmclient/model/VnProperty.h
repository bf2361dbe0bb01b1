#pragma once

#include <memory>
#include <ostream>

#include "core/VnPack.h"
#include "core/VnString.h"

class VnStringHash;
class VnValue;

// One named text that a worker reports about itself ("host.vorn_version=
// 7.5-2"), of class host (2) or global (3). A value monitor, when set,
// supplies the value.
class VnProperty : public VnPack {
public:
    enum { kType = 90 };
    enum { kUnknown = 0, kHost = 2, kGlobal = 3 };

    VnProperty();
    VnProperty(int cls, const VnString& name, const VnString& value);
    explicit VnProperty(const VnString& text);
    // Copies class, name and value; the monitor stays with the original.
    VnProperty(const VnProperty& other);
    VnProperty& operator=(const VnProperty& other);
    // Sets the value text only.
    VnProperty& operator=(const VnString& value);
    ~VnProperty() override;
    void copy(const VnProperty& other);
    void copy(const VnString& value) { value_ = value; }

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("property"); }

    const VnString& name() const { return name_; }
    void name(const VnString& name) { name_ = name; }
    const VnString& value() const { return value_; }
    void value(const VnString& value) { value_ = value; }
    // Takes ownership of the monitor and refreshes the value from it with
    // no variables.
    void value(VnValue* monitor);
    VnValue* objectvalue() const { return monitor_.get(); }
    int cls() const { return cls_; }
    void cls(int cls) { cls_ = cls; }

    // Recomputes the value from the monitor; true when it changed.
    bool refresh(VnStringHash& variables);

    VnString clsstring() const;
    void clsstring(const VnString& text);
    VnString resname() const;
    void resname(const VnString& text);
    VnString simplename() const;
    VnString fullname() const;
    void fullname(const VnString& text);

private:
    int cls_ = 0;
    VnString name_;
    VnString value_;
    std::unique_ptr<VnValue> monitor_;
};

std::ostream& operator<<(std::ostream& os, const VnProperty& p);
