#pragma once

#include <cstddef>

// A big reply inflated as it is decoded instead of whole before: the
// decoder asks for the bytes it is about to read (need()), the stream is
// inflated that far (a step of kStepBytes at a time) into address space
// reserved for the whole reply, and the bytes of the records already made
// are given back (drop()). A reply of hundreds of megabytes then takes a
// few megabytes beside its records instead of its whole size, and the
// bytes stay where they were inflated, so what points into them needs no
// care.
//
// The stream is judged as before: finish() inflates what the decoder did
// not ask for and holds the stream to exactly the announced length and a
// proper end. A corrupt or short stream found while decoding ends the
// decode at once (need() throws Broken; VnPack::unpack() then reports the
// reply broken). The compressed bytes are the caller's and must stay until
// finish().
class VnInflateWindow {
public:
    // Replies from this size on are inflated as they are decoded (those
    // the thread does not keep its reply memory for, VnCompress).
    enum { kFromBytes = 16 << 20 };
    // The size from which replies are inflated as they are decoded, for the
    // whole process; tests and fuzzers take small replies that way too.
    // <= 0 restores kFromBytes.
    static void streamFrom(int bytes);
    static int streamsFrom();
    // What one inflate step makes at least, and how many bytes behind the
    // decoder are given back at once.
    enum { kStepBytes = 1 << 20, kDropBytes = 4 << 20 };

    // Thrown by need() when the stream cannot give the bytes asked for.
    struct Broken {};

    VnInflateWindow() = default;
    VnInflateWindow(const VnInflateWindow&) = delete;
    VnInflateWindow& operator=(const VnInflateWindow&) = delete;
    ~VnInflateWindow();

    // Opens the window on the zlib stream of inlen bytes at in, which must
    // inflate to exactly len bytes. False (and nothing open) for bad
    // arguments or when neither the address space nor the inflater's state
    // is to be had; the caller then inflates the reply whole.
    bool open(const char* in, int inlen, int len);
    bool active() const { return base_ != nullptr; }
    // The reply's len bytes; readable before the end of the last need().
    const char* data() const { return base_; }
    int length() const { return len_; }

    // Makes the bytes before end readable. Throws Broken when the stream
    // breaks off, is corrupt or ends before end (which may lie past the
    // reply's length: then all of it is wanted, and it must be there).
    void need(const char* end) {
        if (end > ready_) {
            more(end);
        }
    }
    // need() for the field at in (remaining bytes left in its record): its
    // tag and the value's first 8 bytes (a number, a string's length, an
    // object's type code and length) and, for a string, its text.
    void needField(const char* in, int remaining);

    // The bytes in [from, to) are not read again: their memory is given
    // back (in whole pages, kDropBytes or more at once).
    void drop(const char* from, const char* to);

    // Inflates what was not asked for (giving it back as it goes) and judges
    // the stream: true when it yields exactly the announced length and ends
    // there. The window is closed either way.
    bool finish();

    // For tests, the calling thread's windows take at most inStep
    // compressed bytes and make at most outStep bytes per inflate call
    // (0: no limit), need() inflates no further than asked, and bytes not
    // inflated yet or dropped read as kPoison: a decoder that reads a byte
    // before asking for it, or after dropping it, reads garbage. (0, 0)
    // restores the ordinary steps.
    enum { kPoison = 0xa5 };
    static void testSteps(int inStep, int outStep);

private:
    void more(const char* end);
    // One inflate call making at most want bytes; false when the stream
    // broke (broken_ set).
    bool step(size_t want);
    // Gives the memory of the bytes in [from, to) back at once (poisons them
    // in tests): for the rest that finish() inflates, which nothing reads.
    void giveBack(const char* from, const char* to);
    void close();

    char* base_ = nullptr;
    size_t mapped_ = 0;
    int len_ = 0;
    const char* in_ = nullptr;
    size_t inLen_ = 0;
    // The end of what is inflated, and how far the bytes are given back.
    const char* ready_ = nullptr;
    size_t dropped_ = 0;
    bool ended_ = false;
    bool broken_ = false;
    void* zs_ = nullptr;  // the inflater's z_stream
};
