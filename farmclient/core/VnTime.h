#pragma once

#include <ctime>
#include <ostream>
#include <vector>

#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"

class VnDebug;
class VnStringList;

// The farm's time: whole seconds since the library epoch 2000-01-01 05:00:00
// UTC (Unix 946702800) in a signed 32-bit int; 0 means unset.
//
// "Now" is the supervisor's clock: the local clock plus a per-user offset
// that a synchronisation with the supervisor measures and keeps in a small
// file in the temporary directory ("time_<user>.tmp"). A process reads that
// file once. The file is only used when it is a regular file of this user
// reached without a symbolic link, so another user of a shared /tmp cannot
// steer this process's clock. The clock state is shared by all threads and
// guarded.
class VnTime : public VnPack {
public:
    enum { kType = 33 };
    static constexpr long long kEpoch = 946702800LL;

    // The local clock (Unix seconds); tests replace it.
    using Clock = std::time_t (*)();
    // Asks a supervisor for its time (host empty: the configured one). True
    // when a reply arrived; hasTime says whether it carried a time, which
    // then is in reply.
    using ServerQuery = bool (*)(const VnString& host, VnTime& reply, bool& hasTime);

    VnTime() = default;
    explicit VnTime(int value) : value_(value) {}
    // epoch 0: value counts from the library epoch; otherwise Unix seconds.
    VnTime(int value, int epoch);
    VnTime(const VnTime& other);
    VnTime& operator=(const VnTime& other);
    ~VnTime() override;

    void copy(const VnTime& other) { value_ = other.value_; }

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("time"); }

    int value() const { return value_; }
    void value(int v) { value_ = v; }
    // Unix seconds; computed in 64 bits so times after 2038 stay right.
    long long unixvalue() const { return value_ + kEpoch; }
    void unixvalue(long long unix) { value_ = static_cast<int>(unix - kEpoch); }

    void setToLocalClock();
    // The supervisor's clock: local clock plus the stored offset.
    void setToNow();

    // ---- process-wide clock ----
    // Measures the offset against the supervisor (or the given host) and
    // stores it in the offset file. False when no reply arrived (the offset
    // is then 0).
    static bool syncToServer();
    static bool syncToServer(const VnString& host);
    // Takes the offset from a reference time read at the same moment as the
    // local clock; the file is not written.
    static void syncToDatabase(const VnTime& reference);
    // This process is the reference clock: offset 0, file never used.
    static void setAsReference();
    static int diff();
    static void sleep_seconds(int n);
    static void sleep_milliseconds(int n);

    // ---- text ----
    // "Mar 7, 2021 9:05:03" in local time; "None" for 0.
    VnString ascii() const;
    // Parse the ascii() form as local time / as UTC. False, value unchanged,
    // when the text does not parse or lies outside the farm's time range.
    bool ascii(const VnString& text);
    bool ascii_utc(const VnString& text);
    // As a duration: "95 s", "2.5 m", "2.0 h".
    VnString counter() const;
    int hour() const;
    VnString day() const;  // "Sun", "Mon", "Tues", "Wed", "Thurs", "Fri", "Sat"

    // ---- seams for tests and embedding ----
    // Folder of the offset file: the built-in temporary directory ("/tmp")
    // unless set.
    static void tempdir(const VnString& dir);
    static VnString tempdir();
    static VnString offsetfile();
    static void clock(Clock c);  // null: the system clock
    // How syncToServer() asks; null restores the default, an empty request
    // of tag 107 through VnClient::converseSupervisor.
    static void serverquery(ServerQuery q);
    // Forgets the offset, the loaded and the reference marks.
    static void resetClock();
    // The offset measured by a request sent at t0 and answered at t1 with
    // the supervisor's time s (all library seconds).
    static int measuredOffset(int t0, int t1, int s);

    static void tokenize(const VnString& text, std::vector<VnString>& tokens);

private:
    bool parse(const VnString& text, bool utc);

    int value_ = 0;
};

std::ostream& operator<<(std::ostream& os, const VnTime& t);
VnDebug& operator<<(VnDebug& d, const VnTime& t);

// Splits a time text into tokens: blanks separate, "," and ":" are tokens.
void vn_time_tokenize(const VnString& text, VnStringList& list);
