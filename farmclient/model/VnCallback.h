#pragma once

#include "core/VnPack.h"
#include "core/VnString.h"
#include "core/VnTime.h"

class VnEventList;
class VnStringHash;

// A piece of code that the farm runs when the events named in its trigger
// text happen to a job.
class VnCallback : public VnPack {
public:
    enum { kType = 46 };
    enum Language {
        kPerl = 1,
        kPython = 2,
        kTcl = 3,
        kVorn = 4,
        kUnrecognised = 5,
        kPost = 6,
        kMail = 7,
        kDependency = 8,
        kAutoWrangling = 9,
    };

    VnCallback() = default;
    VnCallback(const VnCallback& other) : VnPack(other) { copy(other); }
    VnCallback& operator=(const VnCallback& other) {
        copy(other);
        return *this;
    }
    ~VnCallback() override = default;

    void copy(const VnCallback& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("callback"); }

    int pid() const { return pid_; }
    void pid(int v) { pid_ = v; }
    int id() const { return id_; }
    void id(int v) { id_ = v; }
    const VnString& triggers() const { return triggers_; }
    void triggers(const VnString& v) { triggers_ = v; }
    const VnTime& lastupdate() const { return lastupdate_; }
    void lastupdate(const VnTime& v) { lastupdate_ = v; }
    const VnString& code() const { return code_; }
    void code(const VnString& v) { code_ = v; }
    int language() const { return language_; }
    void language(int v) { language_ = v; }
    const VnString& user() const { return user_; }
    void user(const VnString& v) { user_ = v; }
    int count() const { return count_; }
    void count(int v) { count_ = v; }
    int maximum() const { return maximum_; }
    void maximum(int v) { maximum_ = v; }
    const VnString& ready() const { return ready_; }
    void ready(const VnString& v) { ready_ = v; }

    VnString languagestring() const;
    // Exact, case-sensitive; any other name sets 5 ("unknown").
    void languagestring(const VnString& name);
    static const char* languageName(int code);

    int sid(int n) const { return pid_ < 0 ? -1 : pid_ % n; }

    // Appends one event per distinct event name of the trigger text.
    void triggers(VnEventList& events) const;
    // Fills the hash from the ready text: name -> one-character flag.
    void ready(VnStringHash& flags) const;

private:
    int pid_ = -1;
    int id_ = -1;
    VnString triggers_;
    VnTime lastupdate_;
    VnString code_;
    int language_ = 0;
    VnString user_;
    int count_ = 0;
    int maximum_ = -1;
    VnString ready_ = VnString("0");
};
