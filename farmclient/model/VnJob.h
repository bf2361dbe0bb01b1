/*
 * Describes a job with plain attributes held directly and a heap-allocated Extra for the members
 * that seldom have a value. Getters of those members go through xc(), which falls back to one
 * shared default object, while setters and the non-const collection accessors go through x(),
 * which makes the Extra on first need. The field table covers members of both places for encoding,
 * decoding and copying, whereas the few members outside it stay local to the process. A child job
 * is a full job with an Extra of its own, so the same rules hold at each level of a job tree.
 */
#pragma once

#include <memory>
#include <ostream>

#include "config/VnEnv.h"
#include "core/VnAddress.h"
#include "core/VnPack.h"
#include "core/VnPathMap.h"
#include "core/VnString.h"
#include "core/VnTime.h"
#include "model/VnCallbackList.h"
#include "model/VnJobList.h"
#include "model/VnStatus.h"
#include "model/VnStatusTally.h"
#include "model/VnSubjobList.h"
#include "model/VnVariableList.h"
#include "model/VnWorkList.h"

class VnDebug;
// Used here only by pointer and reference, so this declaration is enough.
class VnPackage;

// The farm's job: what a user submits, what a job query returns and what a
// command names. The record owns its collections (instances, agenda,
// preview agenda, child jobs, callbacks, variables), so a job with children
// is a tree of jobs.
//
// The password given at submission travels to the supervisor in the binary
// and XML forms, and nowhere else: the debug dumps and stream output below
// leave it out, the text is wiped from memory when it is dropped, and a job
// archived to a file is readable by its owner only.
class VnJob : public VnPack {
public:
    enum { kType = 1 };
    // Bits of flags_, tested by grid() and elite(); a flags value of 0x204 has both set.
    enum Flag { kGridFlag = 0x4, kEliteFlag = 0x200 };
    // Number of wire fields the binary and XML forms carry.
    static constexpr int kWireFields = 82;

    VnJob();
    // count and watch start at 0 in a copy.
    VnJob(const VnJob& other);
    // count and watch of the job assigned to keep their values, since copy() does not touch them.
    VnJob& operator=(const VnJob& other);
    ~VnJob() override;

    // Every member but count and watch; collections deeply.
    void copy(const VnJob& other);
    // The job's own attributes, none of its collections.
    void base(const VnJob& other);

    int type() const override { return kType; }
    // For id 42 this reads "job 42".
    VnString traceName() const override { return VnString("job ") + VnString(id_); }
    VnString typeXML() const override { return VnString("job"); }
    // The kWireFields wire fields, by id and by XML name (see VnFieldTable.h):
    // what the farm's query tables, the Python module and the GUI read jobs by.
    static const VnFieldTable& fields();
    // The group of the fields that copy() takes and base() leaves.
    enum { kCollections = 1 };
    // Hands the table to the base class, whose generic encoding and copying work from it.
    const VnFieldTable* fieldTable() const override { return &fields(); }

    // Files written by a job may hold its password: owner-only (0600).
    // Return the bytes written, 0 on failure, like VnPack's.
    int archive(const VnString& path);
    // Keeps the same file mode and return value as archive(), with the XML form as contents.
    int archiveXML(const VnString& path);
    // The packed bytes, with the password left out.
    void _debug_print() const;

    int id() const { return id_; }
    void id(int v) { id_ = v; }
    int pid() const { return pid_; }
    void pid(int v) { pid_ = v; }
    int pgrp() const { return pgrp_; }
    void pgrp(int v) { pgrp_ = v; }
    int priority() const { return priority_; }
    void priority(int v) { priority_ = v; }
    // Grouped with the collections in the field table, as is p_agenda_cpus: copy() takes both and
    // base() leaves them.
    int p_agenda_priority() const { return p_agenda_priority_; }
    void p_agenda_priority(int v) { p_agenda_priority_ = v; }
    int p_agenda_cpus() const { return p_agenda_cpus_; }
    void p_agenda_cpus(int v) { p_agenda_cpus_ = v; }
    int globalorder() const { return globalorder_; }
    void globalorder(int v) { globalorder_ = v; }
    int localorder() const { return localorder_; }
    void localorder(int v) { localorder_ = v; }
    int flags() const { return flags_; }
    // Replaces the whole set of bits; to change one, combine it with flags() first.
    void flags(int v) { flags_ = v; }
    const VnStatus& status() const { return status_; }
    void status(const VnStatus& v) { status_ = v; }
    // Status members kept in Extra, unlike status_. Reading one that was never set gives a default
    // VnStatus and makes nothing.
    const VnStatus& maskstatus() const { return xc().maskstatus_; }
    // Makes the Extra even when v equals the default, as do the other setters that go through x().
    void maskstatus(const VnStatus& v) { x().maskstatus_ = v; }
    const VnStatus& agendastatus() const { return xc().agendastatus_; }
    void agendastatus(const VnStatus& v) { x().agendastatus_ = v; }
    const VnStatus& subjobstatus() const { return xc().subjobstatus_; }
    void subjobstatus(const VnStatus& v) { x().subjobstatus_ = v; }
    const VnString& user() const { return user_; }
    void user(const VnString& v) { user_ = v; }
    // The pointer and length overloads pass both on to VnString::copy(), which spares the caller a
    // temporary VnString.
    void user(const char* p, int n) { user_.copy(p, n); }
    // The reference points into Extra or, for a job without one, at the shared defaults. In the
    // second case it does not follow a later domain(v), so fetch it again after a write.
    const VnString& domain() const { return xc().domain_; }
    void domain(const VnString& v) { x().domain_ = v; }
    void domain(const char* p, int n) { x().domain_.copy(p, n); }
    const VnString& password() const { return xc().password_; }
    void password(const VnString& v) {
        // The mark is set after the assignment, so it stands whatever the assignment did to it.
        x().password_ = v;
        x().password_.secure(1);
    }
    void password(const char* p, int n) {
        // Marked first, so that the text is already under the wiping rule when it is copied in.
        x().password_.secure(1);
        x().password_.copy(p, n);
    }
    const VnString& name() const { return name_; }
    void name(const VnString& v) { name_ = v; }
    void name(const char* p, int n) { name_.copy(p, n); }
    const VnString& label() const { return label_; }
    void label(const VnString& v) { label_ = v; }
    void label(const char* p, int n) { label_.copy(p, n); }
    const VnString& cluster() const { return cluster_; }
    void cluster(const VnString& v) { cluster_ = v; }
    void cluster(const char* p, int n) { cluster_.copy(p, n); }
    const VnTime& timesubmit() const { return timesubmit_; }
    void timesubmit(const VnTime& v) { timesubmit_ = v; }
    const VnTime& timestart() const { return timestart_; }
    void timestart(const VnTime& v) { timestart_ = v; }
    const VnTime& timecomplete() const { return timecomplete_; }
    void timecomplete(const VnTime& v) { timecomplete_ = v; }
    const VnTime& eta() const { return eta_; }
    void eta(const VnTime& v) { eta_ = v; }
    // The text form of the tree that package() expands and package(tree) replaces.
    const VnString& data() const { return data_; }
    void data(const VnString& v) { data_ = v; }
    void data(const char* p, int n) { data_.copy(p, n); }
    const VnString& queue() const { return xc().queue_; }
    void queue(const VnString& v) { x().queue_ = v; }
    void queue(const char* p, int n) { x().queue_.copy(p, n); }
    // Lets a caller edit the job's environment in place.
    VnEnv& env() { return env_; }
    // Returns a copy, so changes made to the result do not reach the job.
    VnEnv env() const { return env_; }
    void env(const VnEnv& v) { env_ = v; }
    // The environment text form.
    void env(const VnString& text) { env_.revert(text); }
    int cpus() const { return cpus_; }
    // Never below 1: 0 and negative counts store 1.
    void cpus(int v) { cpus_ = v > 0 ? v : 1; }
    int immediatecpus() const { return immediatecpus_; }
    // Stored as given, without the lower bound that cpus() keeps.
    void immediatecpus(int v) { immediatecpus_ = v; }
    int todo() const { return todo_; }
    void todo(int v) { todo_ = v; }
    const VnString& prototype() const { return prototype_; }
    void prototype(const VnString& v) { prototype_ = v; }
    void prototype(const char* p, int n) { prototype_.copy(p, n); }
    const VnString& kind() const { return xc().kind_; }
    void kind(const VnString& v) { x().kind_ = v; }
    void kind(const char* p, int n) { x().kind_.copy(p, n); }
    const VnString& path() const { return path_; }
    void path(const VnString& v) { path_ = v; }
    void path(const char* p, int n) { path_.copy(p, n); }
    // In the kCollections group although it is a plain member, so base() leaves it as it was.
    const VnString& reason() const { return reason_; }
    void reason(const VnString& v) { reason_ = v; }
    void reason(const char* p, int n) { reason_.copy(p, n); }
    const VnString& account() const { return xc().account_; }
    void account(const VnString& v) { x().account_ = v; }
    void account(const char* p, int n) { x().account_.copy(p, n); }
    const VnString& notes() const { return xc().notes_; }
    void notes(const VnString& v) { x().notes_ = v; }
    void notes(const char* p, int n) { x().notes_.copy(p, n); }
    // The texts for groups, hosts, omithosts and omitgroups all go into stub(), so they are part
    // of the scheduling signature.
    const VnString& groups() const { return groups_; }
    void groups(const VnString& v) { groups_ = v; }
    void groups(const char* p, int n) { groups_.copy(p, n); }
    const VnString& hosts() const { return hosts_; }
    void hosts(const VnString& v) { hosts_ = v; }
    void hosts(const char* p, int n) { hosts_.copy(p, n); }
    const VnString& omithosts() const { return omithosts_; }
    void omithosts(const VnString& v) { omithosts_ = v; }
    void omithosts(const char* p, int n) { omithosts_.copy(p, n); }
    const VnString& omitgroups() const { return omitgroups_; }
    void omitgroups(const VnString& v) { omitgroups_ = v; }
    void omitgroups(const char* p, int n) { omitgroups_.copy(p, n); }
    const VnString& hostorder() const { return xc().hostorder_; }
    void hostorder(const VnString& v) { x().hostorder_ = v; }
    void hostorder(const char* p, int n) { x().hostorder_.copy(p, n); }
    const VnString& logpath() const { return xc().logpath_; }
    void logpath(const VnString& v) { x().logpath_ = v; }
    void logpath(const char* p, int n) { x().logpath_.copy(p, n); }
    const VnString& restrictions() const { return restrictions_; }
    void restrictions(const VnString& v) { restrictions_ = v; }
    void restrictions(const char* p, int n) { restrictions_.copy(p, n); }
    const VnString& requirements() const { return requirements_; }
    void requirements(const VnString& v) { requirements_ = v; }
    void requirements(const char* p, int n) { requirements_.copy(p, n); }
    // The booking text that multiprocessor() parses and that a worker books through
    // VnHost::accept().
    const VnString& reservations() const { return reservations_; }
    void reservations(const VnString& v) { reservations_ = v; }
    void reservations(const char* p, int n) { reservations_.copy(p, n); }
    const VnString& dependency() const { return xc().dependency_; }
    void dependency(const VnString& v) { x().dependency_ = v; }
    void dependency(const char* p, int n) { x().dependency_.copy(p, n); }
    const VnString& mailaddress() const { return xc().mailaddress_; }
    void mailaddress(const VnString& v) { x().mailaddress_ = v; }
    void mailaddress(const char* p, int n) { x().mailaddress_.copy(p, n); }
    // base() leaves this and sourcehost alone, as both are in the kCollections group.
    const VnString& prototypepath() const { return xc().prototypepath_; }
    void prototypepath(const VnString& v) { x().prototypepath_ = v; }
    void prototypepath(const char* p, int n) { x().prototypepath_.copy(p, n); }
    const VnString& range() const { return xc().range_; }
    void range(const VnString& v) { x().range_ = v; }
    void range(const char* p, int n) { x().range_.copy(p, n); }
    // Returned by value, so the result stays good after the job changes or goes away.
    VnAddress sourcehost() const { return xc().sourcehost_; }
    void sourcehost(const VnAddress& v) { x().sourcehost_ = v; }
    const VnStatusTally& cpustally() const { return cpustally_; }
    // Gives access for updating the tally in place; there is no setter that replaces it.
    VnStatusTally& cpustally() { return cpustally_; }
    const VnStatusTally& todotally() const { return todotally_; }
    VnStatusTally& todotally() { return todotally_; }
    // On a non-const job this overload is chosen even for reading, and it makes the Extra. Read
    // through a const VnJob reference to avoid that.
    VnPathMap& pathmap() { return x().pathmap_; }
    const VnPathMap& pathmap() const { return xc().pathmap_; }
    const VnString& prod_show() const { return prod_show_; }
    void prod_show(const VnString& v) { prod_show_ = v; }
    void prod_show(const char* p, int n) { prod_show_.copy(p, n); }
    const VnString& prod_shot() const { return prod_shot_; }
    void prod_shot(const VnString& v) { prod_shot_ = v; }
    void prod_shot(const char* p, int n) { prod_shot_.copy(p, n); }
    const VnString& prod_seq() const { return prod_seq_; }
    void prod_seq(const VnString& v) { prod_seq_ = v; }
    void prod_seq(const char* p, int n) { prod_seq_.copy(p, n); }
    const VnString& prod_client() const { return prod_client_; }
    void prod_client(const VnString& v) { prod_client_ = v; }
    void prod_client(const char* p, int n) { prod_client_.copy(p, n); }
    const VnString& prod_dept() const { return prod_dept_; }
    void prod_dept(const VnString& v) { prod_dept_ = v; }
    void prod_dept(const char* p, int n) { prod_dept_.copy(p, n); }
    const VnString& prod_custom1() const { return prod_custom1_; }
    void prod_custom1(const VnString& v) { prod_custom1_ = v; }
    void prod_custom1(const char* p, int n) { prod_custom1_.copy(p, n); }
    const VnString& prod_custom2() const { return prod_custom2_; }
    void prod_custom2(const VnString& v) { prod_custom2_ = v; }
    void prod_custom2(const char* p, int n) { prod_custom2_.copy(p, n); }
    const VnString& prod_custom3() const { return prod_custom3_; }
    void prod_custom3(const VnString& v) { prod_custom3_ = v; }
    void prod_custom3(const char* p, int n) { prod_custom3_.copy(p, n); }
    const VnString& prod_custom4() const { return prod_custom4_; }
    void prod_custom4(const VnString& v) { prod_custom4_ = v; }
    void prod_custom4(const char* p, int n) { prod_custom4_.copy(p, n); }
    const VnString& prod_custom5() const { return prod_custom5_; }
    void prod_custom5(const VnString& v) { prod_custom5_ = v; }
    void prod_custom5(const char* p, int n) { prod_custom5_.copy(p, n); }
    const VnString& preflights() const { return xc().preflights_; }
    void preflights(const VnString& v) { x().preflights_ = v; }
    void preflights(const char* p, int n) { x().preflights_.copy(p, n); }
    const VnString& postflights() const { return xc().postflights_; }
    void postflights(const VnString& v) { x().postflights_ = v; }
    void postflights(const char* p, int n) { x().postflights_.copy(p, n); }
    const VnString& agenda_preflights() const { return xc().agenda_preflights_; }
    void agenda_preflights(const VnString& v) { x().agenda_preflights_ = v; }
    void agenda_preflights(const char* p, int n) { x().agenda_preflights_.copy(p, n); }
    const VnString& agenda_postflights() const { return xc().agenda_postflights_; }
    void agenda_postflights(const VnString& v) { x().agenda_postflights_ = v; }
    void agenda_postflights(const char* p, int n) { x().agenda_postflights_.copy(p, n); }
    // The same overload choice applies to the collections below: merely looking at a list of a
    // non-const job allocates an Extra, while the same call on a const job uses the defaults.
    VnSubjobList& subjobs() { return x().subjobs_; }
    const VnSubjobList& subjobs() const { return xc().subjobs_; }
    VnVariableList& variables() { return x().variables_; }
    const VnVariableList& variables() const { return xc().variables_; }
    VnJobList& children() { return x().children_; }
    const VnJobList& children() const { return xc().children_; }
    VnWorkList& agenda() { return x().agenda_; }
    const VnWorkList& agenda() const { return xc().agenda_; }
    VnWorkList& p_agenda() { return x().p_agenda_; }
    const VnWorkList& p_agenda() const { return xc().p_agenda_; }
    VnCallbackList& callbacks() { return x().callbacks_; }
    const VnCallbackList& callbacks() const { return xc().callbacks_; }
    const VnTime& lastupdate() const { return lastupdate_; }
    void lastupdate(const VnTime& v) { lastupdate_ = v; }
    // Also read by stub(), so the deadline is part of the scheduling signature.
    const VnTime& deadline() const { return xc().deadline_; }
    void deadline(const VnTime& v) { x().deadline_ = v; }
    int timeout() const { return timeout_; }
    void timeout(int v) { timeout_ = v; }
    int agenda_timeout() const { return agenda_timeout_; }
    void agenda_timeout(int v) { agenda_timeout_ = v; }
    int auto_migrate_count() const { return auto_migrate_count_; }
    void auto_migrate_count(int v) { auto_migrate_count_ = v; }
    int serverid() const { return serverid_; }
    void serverid(int v) { serverid_ = v; }
    // Not a wire field: it is neither sent nor taken over by copy().
    int count() const { return count_; }
    void count(int v) { count_ = v; }
    // Local in the same way as count, yet part of the text that stub() builds.
    int watch() const { return watch_; }
    void watch(int v) { watch_ = v; }
    // Local like count, but copy() does take it over; base() does not.
    int subjobswaiting() const { return subjobswaiting_; }
    void subjobswaiting(int v) { subjobswaiting_ = v; }
    int retrysubjob() const { return retrysubjob_; }
    void retrysubjob(int v) { retrysubjob_ = v; }
    int retrywork() const { return retrywork_; }
    void retrywork(int v) { retrywork_ = v; }
    int retrywork_delay() const { return retrywork_delay_; }
    void retrywork_delay(int v) { retrywork_delay_ = v; }
    int max_cpus() const { return max_cpus_; }
    void max_cpus(int v) { max_cpus_ = v; }

    VnString flagsstring() const;
    // Replaces all the flags with those the names stand for; earlier bits are not kept.
    void flagsstring(const VnString& names);
    // These four ask status_ alone; agendastatus, subjobstatus and maskstatus play no part.
    bool pending() const { return status_.pending(); }
    bool waiting() const { return status_.waiting(); }
    bool assigned() const { return status_.assigned(); }
    bool none() const { return status_.none(); }
    // The flag alone is not enough: with 0x4 set, cpus of 1 gives false and cpus of 2 gives true.
    bool grid() const { return (flags_ & kGridFlag) != 0 && cpus_ > 1; }
    // The flag decides alone here, whatever cpus says.
    bool elite() const { return (flags_ & kEliteFlag) != 0; }
    // The reservation of "host.processors" asks for more than one.
    bool multiprocessor() const;
    // The remainder of the id: 1234 with n at 100 gives 34. n must not be 0, and a negative id
    // gives a result of 0 or below.
    int sid(int n) const { return id_ % n; }
    // A new tree expanded from data; the caller owns it.
    VnPackage* package() const;
    // Stores the tree's compact form in data_, replacing what was there; the tree itself is not
    // kept.
    void package(const VnPackage& tree);
    // The scheduling signature: equal texts, equal scheduling attributes.
    VnString stub() const;

private:
    // Members that most jobs leave at their defaults (a job list rarely
    // carries its collections, path map or scripts): made on first use, so a
    // decoded list of 100,000 jobs holds only what the farm sent. Reading an
    // absent member gives the default.
    struct Extra {
        // Marks the password as soon as the member exists, before it can hold any text.
        Extra() { password_.secure(1); }
        VnString domain_;
        // Code that assigns this member directly sets the secure mark again afterwards, as copy()
        // and base() do.
        VnString password_;
        VnString queue_;
        VnString kind_;
        VnString account_;
        VnString notes_;
        VnString hostorder_;
        VnString logpath_;
        VnString dependency_;
        VnString mailaddress_;
        VnString prototypepath_;
        VnString range_;
        VnString preflights_;
        VnString postflights_;
        VnString agenda_preflights_;
        VnString agenda_postflights_;
        VnStatus maskstatus_;
        VnStatus agendastatus_;
        VnStatus subjobstatus_;
        VnTime deadline_;
        VnAddress sourcehost_;
        VnPathMap pathmap_;
        // The lists are held by value, so one Extra brings all of them along, even if only a
        // single text is needed.
        VnSubjobList subjobs_;
        VnVariableList variables_;
        // Jobs inside the job: each of them starts without an Extra of its own.
        VnJobList children_;
        VnWorkList agenda_;
        VnWorkList p_agenda_;
        VnCallbackList callbacks_;
    };
    // The members for writing: made when missing.
    Extra& x() {
        if (!ext_) {
            // Happens at most once while the job keeps its Extra, so references handed out by x()
            // are not upset by later calls.
            ext_.reset(new Extra());
        }
        return *ext_;
    }
    // The members for reading: the defaults when never made.
    const Extra& xc() const { return ext_ ? *ext_ : defaults(); }
    // One object for all jobs and threads, which is why it is const.
    static const Extra& defaults();
    // The members for encoding: our own, or defaults of this thread when
    // never made (encoding lends each member the output buffer, so the
    // shared read-only defaults cannot serve).
    Extra& written();
    // The rarely filled members for a field table access (see
    // VnFieldTable.h), and whether they are not made yet.
    static Extra& extraFor(VnPack& record, VnFieldAccess access);
    // Lets the table tell a job with no Extra, whose rarely filled members are all at their
    // defaults.
    static bool noExtra(const VnPack& record);

    // Starts at 1 where the numbers after it start at -1, so a new job's id looks the same as that
    // of a job numbered 1.
    int id_ = 1;
    // The members that start at -1 can tell a value never set from a real 0.
    int pid_ = -1;
    int pgrp_ = -1;
    int priority_ = -1;
    int p_agenda_priority_ = -1;
    int p_agenda_cpus_ = -1;
    int globalorder_ = 0;
    int localorder_ = 0;
    int flags_ = 0;
    VnStatus status_;
    VnString user_;
    VnString name_;
    VnString label_;
    VnString cluster_;
    VnTime timesubmit_;
    VnTime timestart_;
    VnTime timecomplete_;
    VnTime eta_;
    VnString data_;
    VnEnv env_;
    // Starts at the lowest value that the setter stores.
    int cpus_ = 1;
    int immediatecpus_ = 0;
    int todo_ = 0;
    VnString prototype_;
    VnString path_;
    VnString reason_;
    VnString groups_;
    VnString hosts_;
    VnString omithosts_;
    VnString omitgroups_;
    VnString restrictions_;
    VnString requirements_;
    VnString reservations_;
    VnStatusTally cpustally_;
    VnStatusTally todotally_;
    VnString prod_show_;
    VnString prod_shot_;
    VnString prod_seq_;
    VnString prod_client_;
    VnString prod_dept_;
    VnString prod_custom1_;
    VnString prod_custom2_;
    VnString prod_custom3_;
    VnString prod_custom4_;
    VnString prod_custom5_;
    VnTime lastupdate_;
    int timeout_ = -1;
    int agenda_timeout_ = -1;
    int auto_migrate_count_ = 0;
    int serverid_ = 0;
    int count_ = 0;
    int watch_ = 0;
    int subjobswaiting_ = 0;
    int retrysubjob_ = -1;
    int retrywork_ = -1;
    int retrywork_delay_ = 0;
    int max_cpus_ = -1;
    // Null until a rarely filled member is first written. Since a unique_ptr cannot be copied, the
    // class defines its own copy operations, which go field by field, so two jobs do not share an
    // Extra.
    std::unique_ptr<Extra> ext_;
};

// Id, name and user: never the password.
std::ostream& operator<<(std::ostream& os, const VnJob& job);
