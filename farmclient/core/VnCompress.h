#pragma once

#include "core/VnBase.h"

// The zlib calls of the frame transport. Never instantiated: both operations
// are static and the buffers they return belong to the caller (delete[]).
class VnCompress : public VnBase {
public:
    int type() const override = 0;

    // Compresses len bytes into one zlib stream (zlib `compress` format,
    // default level). On success outlen is the compressed size; on failure
    // (bad arguments, a result that would not fit an int, out of memory)
    // outlen is 0 and the result null.
    static char* compact(int& outlen, const char* in, int len);

    // For the calling thread only: inputs of at least fromBytes are
    // compressed by libdeflate at the given level (1 fastest ... 12), still
    // one standard zlib stream; smaller ones keep the default form. A server
    // thread answering big queries sets this; fromBytes 0 turns it off.
    static void fastLargeInputs(int fromBytes, int level);

    // Inflates one zlib stream of inlen bytes that must yield exactly len
    // bytes (the announced length, left unchanged). A stream that is corrupt,
    // or that inflates to more or fewer bytes than announced, gives null:
    // a short or over-long body is a damaged frame, never data to pass on.
    static char* uncompact(int& len, const char* in, int inlen);

    // The same, into memory the calling thread keeps: the result stays valid
    // until the thread's next uncompactKept() (or its end) and must not be
    // released. A reload of a big reply then inflates into memory that is
    // already there instead of faulting a fresh buffer in page by page. The
    // thread keeps one buffer of replies up to kKeepBytes (bigger ones are
    // given back at the next call) and gives a big one back once
    // kSmallRuns calls in a row needed less than a sixteenth of it.
    enum { kKeepBytes = 1 << 30, kSmallRuns = 32 };
    static const char* uncompactKept(int& len, const char* in, int inlen);

    // Gives back this thread's kept memory for replies of more than
    // kGiveBackBytes at once instead of at its next call: a reply of
    // hundreds of megabytes is not held between polls beside the records
    // made of it. Smaller replies stay kept for the next one. Call once the
    // kept bytes have been read (the input once inflated, the output once
    // decoded).
    enum { kGiveBackBytes = 16 << 20 };
    static void giveBackLargeInput();
    static void giveBackLargeOutput();

    // Memory of inlen bytes the calling thread keeps for a frame's
    // compressed body (same lifetime and limits as uncompactKept's); null
    // when there is none to be had.
    static char* keptInput(int inlen);
};
