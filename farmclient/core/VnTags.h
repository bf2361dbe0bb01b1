#pragma once

// The farm's message codes as enumerators, one per row of VnTags.def:
// kVnPing, kVnSubmit, kVnRemove, kVnBumpTop, kVnAdminManageUser, ... The
// reply tags are VnMessage::kFailed, VnMessage::kRefused, ...

// Who serves a request (the "peer" column of VnTags.def).
enum VnTagPeer {
    kVnPeerSupervisor = 1,
    kVnPeerWorker = 2,
    kVnPeerBoth = kVnPeerSupervisor | kVnPeerWorker,
    kVnPeerListener = 4,
};

enum VnTag : int {
#define VN_REQUEST(code, Name, text, peer) kVn##Name = code,
#define VN_COMMAND(code, Name, text) kVn##Name = code,
#define VN_NAMED_COMMAND(code, Name, text, constant) kVn##Name = code,
#define VN_ACTION(code, Name, text) kVn##Name = code,
#define VN_ADMIN_ACTION(code, Name, constant) kVn##Name = code,
#include "core/VnTags.def"
};

// The name of a request or command tag as the given peer (a VnTagPeer) takes
// it, for log lines; null for a tag that peer does not know.
const char* vn_request_name(int tag, int peer);
// The name of a reply tag; null for an unknown one.
const char* vn_reply_name(int tag);
