#pragma once

#include <ostream>

#include "core/VnPack.h"
#include "core/VnString.h"

class VnStringHash;

// A serialisable text value. Subclasses (the value monitors) compute their
// text from what a worker reports: refresh() recomputes it, parse() reads the
// subclass's settings, compose() writes them back and cls() names the kind.
// Only the text travels; a subclass's settings are local to the worker.
class VnValue : public VnPack {
public:
    enum { kType = 200 };

    VnValue() = default;
    explicit VnValue(const VnString& text) : value_(text) {}
    VnValue(const VnValue& other) : VnPack(other), value_(other.value_) {}
    VnValue& operator=(const VnValue& other) {
        copy(other);
        return *this;
    }
    // Sets the text through this class's own parse(), never a subclass's:
    // assigning a text to a monitor replaces its text, not its settings.
    VnValue& operator=(const VnString& text) {
        VnValue::parse(text);
        return *this;
    }
    ~VnValue() override;

    void copy(const VnValue& other) { value_ = other.value_; }
    void copy(const VnString& text) { value_ = text; }

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("value"); }

    virtual void refresh(VnStringHash& properties);
    virtual void parse(const VnString& text);
    virtual VnString compose() const;
    virtual VnString cls() const;

    const VnString& value() const { return value_; }
    void value(const VnString& text) { value_ = text; }

protected:
    // A time-out setting in minutes, in seconds: a minute for none or less,
    // and a time too long to count in seconds stays the longest one there is
    // instead of overflowing. Unchanged when the text is not a whole number.
    static int timeoutSeconds(const VnString& minutes, int current);

    VnString value_;
};

// Builds the value object that a settings text names: a kind word ("value",
// "weekcalendar", "loadmonitor", "watchdog", "screensaver") followed by its
// settings, of which the first token goes to the new object's parse(). Null
// for any other word and for an empty text. The caller owns the result.
VnValue* parsevalue(const VnString& text);

std::ostream& operator<<(std::ostream& os, const VnValue& v);
