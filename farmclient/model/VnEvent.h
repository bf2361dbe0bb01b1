/*
 * Carries one event as a packable record that can also be written as text and parsed from it. The
 * category decides which of the other members mean something: start_ and interval_ serve the timed
 * categories, and textid_ holds the work, variable or host id. Setting a category does not reset
 * the members that belonged to the previous one.
 */
#pragma once

#include "core/VnPack.h"
#include "core/VnString.h"

// Something on the farm that can fire callbacks. Its text form (the full
// name) is the event name, the category word and the category's fields,
// joined by "-": "done-job-render", "tick-globalrepeat-60-300".
class VnEvent : public VnPack {
public:
    enum { kType = 16 };
    // The numbers travel in the category wire field, so existing ones must keep their values.
    // isglobal() relies on their order: a category that is not global has to stay below 128.
    enum Category {
        kJob = 0,
        kSubjob = 1,
        kWork = 2,
        kUnknown = 4,
        kVariable = 5,
        kClient = 6,
        kTime = 8,
        kRepeat = 16,
        kHost = 32,
        kGlobal = 128,
        kGlobalTime = 136,
        kGlobalRepeat = 152,
    };

    VnEvent() = default;
    VnEvent(int jobid, const VnString& name);
    VnEvent(int jobid, int subid, const VnString& name);
    VnEvent(int jobid, const VnString& workid, const VnString& name);
    // Parses a full name, so label_ is filled where the category has one, while jobid_ stays -1.
    explicit VnEvent(const VnString& text) { fullname(text); }
    // pgrp is local: a copy starts with its own (-1).
    VnEvent(const VnEvent& other) : VnPack(other) { copy(other); }
    // Unlike a newly made copy, the target of an assignment keeps the pgrp it already had.
    VnEvent& operator=(const VnEvent& other) {
        copy(other);
        return *this;
    }
    ~VnEvent() override = default;

    void copy(const VnEvent& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("event"); }

    int id() const { return id_; }
    void id(int v) { id_ = v; }
    int category() const { return category_; }
    void category(int v) { category_ = v; }
    int pid() const { return pid_; }
    void pid(int v) { pid_ = v; }
    int pgrp() const { return pgrp_; }
    void pgrp(int v) { pgrp_ = v; }
    int jobid() const { return jobid_; }
    void jobid(int v) { jobid_ = v; }
    int subid() const { return subid_; }
    void subid(int v) { subid_ = v; }
    int start() const { return start_; }
    void start(int v) { start_ = v; }
    int interval() const { return interval_; }
    void interval(int v) { interval_ = v; }
    int flag() const { return flag_; }
    void flag(int v) { flag_ = v; }
    int callback() const { return callback_; }
    void callback(int v) { callback_ = v; }
    const VnString& name() const { return name_; }
    void name(const VnString& v) { name_ = v; }
    const VnString& extra() const { return extra_; }
    void extra(const VnString& v) { extra_ = v; }
    const VnString& label() const { return label_; }
    void label(const VnString& v) { label_ = v; }
    // One text under three names, by category.
    const VnString& hostid() const { return textid_; }
    void hostid(const VnString& v) { textid_ = v; }
    const VnString& varid() const { return textid_; }
    void varid(const VnString& v) { textid_ = v; }
    const VnString& workid() const { return textid_; }
    void workid(const VnString& v) { textid_ = v; }

    // Maps the pid to a slot from 0 to n - 1, or to -1 when no pid is set: pid 17 with n 5 gives
    // 2. n must be above zero.
    int sid(int n) const { return pid_ < 0 ? -1 : pid_ % n; }

    VnString categorystring() const;
    void categorystring(const VnString& word);
    int categorybit() const;
    // kGlobal is the lowest of the global codes (128, 136, 152); the other codes end at 32.
    bool isglobal() const { return category_ >= kGlobal; }
    VnString subidstring() const;
    void subidstring(const VnString& text);
    VnString fullname() const;
    void fullname(const VnString& text);
    VnString effectivename() const;
    static bool isvalid(const VnString& text);

    // The category code of a word, kUnknown for any other word.
    static int categoryCode(const VnString& word);

private:
    int id_ = 0;
    // An event with no category given reads as "unknown" and has category bit 0.
    int category_ = kUnknown;
    int pid_ = -1;
    int pgrp_ = -1;
    int jobid_ = -1;
    // -1 means that no subjob was set, whereas -2 means every subjob and is written as "*".
    int subid_ = -1;
    VnString textid_;
    VnString name_;
    VnString extra_;
    int start_ = 0;
    int interval_ = -1;
    int flag_ = 0;
    int callback_ = -1;
    VnString label_;
};
