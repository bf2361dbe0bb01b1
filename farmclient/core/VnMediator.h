#pragma once

#include "core/VnDaemon.h"
#include "core/VnString.h"
#include "model/VnPost.h"
#include "model/VnPropertyHash.h"

// The daemon a waiting client opens so that the supervisor can deliver the
// awaited event to it. It keeps what arrives and never answers:
//
//   1101  a post (133)            becomes the stored post
//   1104  a string list (55)      its first text is appended to the buffer
//   1201  a property hash (92)    becomes the statistics
//
// Other tags, and messages whose content is missing or of another type,
// change nothing.
class VnMediator : public VnDaemon {
public:
    enum { kType = 200000 };

    VnMediator();
    ~VnMediator() override;

    int type() const override { return kType; }
    // The names of a serialisable record, though a mediator never travels.
    void encode() {}
    void decode() {}
    VnString typeXML() const { return VnString("mediator"); }
    void encodeXML() {}
    void decodeXML() {}

    const VnPost& post() const { return post_; }
    void post(const VnPost& post) { post_.copy(post); }
    const VnPropertyHash& stats() const { return stats_; }
    const VnString& buffer() const { return buffer_; }

protected:
    void eventhandler(int tag, VnMessage& message, VnConnection& connection) override;

private:
    void respondPost(const VnMessage& message);
    void respondText(const VnMessage& message);
    void respondSubscription(const VnMessage& message);

    VnPost post_;
    VnPropertyHash stats_;
    VnString buffer_;
};
