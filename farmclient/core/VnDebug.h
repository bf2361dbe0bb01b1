#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

#include "core/VnString.h"

class VnStringList;

// The library's one diagnostic stream. A record is written as
//
//     VnDebug& d = *vn_debug_obj();
//     d.lock();
//     d.mark() << "ERROR: " << text << "\n";
//     d.unlock();
//
// Records go to the configured log file (plain, or one file per week of the
// year) and to standard output when no file is set. The file is opened at the
// first output of a record and closed again by unlock(), so several processes
// can append to one log and a weekly log moves on to the next file by itself.
//
// Threads: lock() reserves the stream for the calling thread until its
// unlock(), so the pieces of two records never interleave; lock() may nest
// within one thread. Output without a surrounding lock() waits for a record
// that another thread holds and is then written piece by piece.
class VnDebug {
public:
    // Mode of the file name: the name as it is, or the name plus "." and the
    // week of the year (0 to 52).
    enum Mode { kPlain = 0, kWeekly = 1 };

    // Where "now" comes from for the record prefix and the weekly file name;
    // tests replace it to write records on chosen days.
    using Clock = std::time_t (*)();

    VnDebug();
    VnDebug(const VnDebug&) = delete;
    VnDebug& operator=(const VnDebug&) = delete;
    virtual ~VnDebug();

    void mode(int m);
    int mode() const;
    // Sets the log file; an empty name sends the records to standard output.
    void filename(const VnString& name);
    VnString filename() const;

    void lock();
    // Ends the record: closes the stream its first output opened.
    void unlock();

    VnDebug& operator<<(const VnString& s);
    VnDebug& operator<<(const char* s);  // null writes nothing
    VnDebug& operator<<(char c);
    VnDebug& operator<<(int v);
    VnDebug& operator<<(unsigned int v);
    VnDebug& operator<<(long long v);
    VnDebug& operator<<(float v);
    // The remaining integer widths and double, so that every arithmetic
    // value has one exact match.
    VnDebug& operator<<(long v) { return *this << static_cast<long long>(v); }
    VnDebug& operator<<(unsigned long v);
    VnDebug& operator<<(unsigned long long v);
    VnDebug& operator<<(double v) { return *this << static_cast<float>(v); }

    // Writes the record prefix: "[Mar 7, 2021 9:05:03] render01[4711]: ".
    VnDebug& mark();

    // Replaces the clock (null restores the system clock).
    void clock(Clock c);

    // The record prefix for the given moment (local time), host and process.
    static VnString prefix(std::time_t when, const VnString& host, long pid);
    // The file that a record begun at `when` goes to; empty for standard
    // output.
    VnString target(std::time_t when) const;

private:
    void enter();
    void leave();
    void write(const char* data, std::size_t n);
    void closeStream();

    // Guards everything below; owner_ and depth_ make the record lock
    // re-entrant for the thread that holds it.
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::thread::id owner_;
    int depth_ = 0;

    VnString* filename_ = nullptr;
    int mode_ = kPlain;
    // The current record's stream: open between its first output and
    // unlock(). A file that failed to open drops the rest of the record.
    FILE* stream_ = nullptr;
    bool streamOpen_ = false;
    bool failed_ = false;
    Clock clock_ = nullptr;
};

// The process-wide debug stream.
VnDebug* vn_debug_obj();

// The verbosity mask (every bit but 0x1000 at start-up); only stored here,
// the listening side and the daemon test its bits.
void vn_debug_verbosity(int mask);
int vn_debug_verb();
void vn_debug_filename(const VnString& name, int mode);

// Appends to list every weekly log file "base.0" ... "base.52" that exists,
// in order of the number.
void vn_debug_logfiles(const VnString& base, VnStringList& list);
