/*
 * Turns message codes into names for log lines. VnTags.def is expanded once into a request table
 * and once into a reply table, compile-time checks reject clashing rows, and the lookups scan the
 * tables in order.
 */
#include "core/VnTags.h"

#include <cstddef>

namespace {

struct Row {
    int code;
    const char* name;
    int peers;
};

constexpr Row kRequests[] = {
#define VN_REQUEST(code, Name, text, peer) {code, text, kVnPeer##peer},
#define VN_COMMAND(code, Name, text) {code, text, kVnPeerSupervisor},
#define VN_NAMED_COMMAND(code, Name, text, constant) {code, text, kVnPeerSupervisor},
#include "core/VnTags.def"
};

constexpr Row kReplies[] = {
#define VN_REPLY(code, Name, text) {code, text, 0},
#include "core/VnTags.def"
};

constexpr bool sameText(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// No two rows share a code on one peer, nor a name: a log line names one
// meaning, and a peer's handler of a code is the handler of one message.
template <std::size_t N>
constexpr bool distinct(const Row (&rows)[N], bool byPeer) {
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = i + 1; j < N; ++j) {
            // Requests may reuse a code on peers with no bit in common: peers 1 and 2 may share
            // one, 3 and 2 may not. Names must differ whatever the peer.
            const bool samePeer = !byPeer || (rows[i].peers & rows[j].peers) != 0;
            if ((rows[i].code == rows[j].code && samePeer) ||
                sameText(rows[i].name, rows[j].name)) {
                return false;
            }
        }
    }
    return true;
}

static_assert(distinct(kRequests, true), "VnTags.def: a code or name is taken twice");
// Reply rows have peers 0, so a test by peer would never see two equal codes clash; hence byPeer
// is false.
static_assert(distinct(kReplies, false), "VnTags.def: a reply code or name is taken twice");

}  // namespace

const char* vn_request_name(int tag, int peer) {
    for (const Row& r : kRequests) {
        if (r.code == tag && (r.peers & peer) != 0) {
            return r.name;
        }
    }
    return nullptr;
}

const char* vn_reply_name(int tag) {
    for (const Row& r : kReplies) {
        if (r.code == tag) {
            return r.name;
        }
    }
    return nullptr;
}
