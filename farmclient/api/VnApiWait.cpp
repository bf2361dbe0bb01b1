#include "api/VnApiWait.h"

#include <atomic>

#include "api/VnApi.h"
#include "api/VnApiRunning.h"
#include "core/VnConnection.h"
#include "core/VnMediator.h"
#include "core/VnMessage.h"
#include "core/VnTags.h"
#include "core/VnTime.h"
#include "model/VnPost.h"
#include "model/VnPostList.h"

namespace {

enum { kPasses = 300 };

std::atomic<int> gPassTimeout{0};

}  // namespace

void _vn_waitfor_pass_timeout(int ms) {
    gPassTimeout.store(ms);
}

bool vnwaitfor(const VnString& triggers, int seconds) {
    VnMediator mediator;
    const int pass = gPassTimeout.load();
    if (pass > 0) {
        mediator.timeout(pass);
    }
    // One UDP port of the system's choosing; the supervisor posts there.
    if (mediator.openport(0, 0, VnConnection::kUdp) != 1) {
        return false;
    }

    {
        VnPostList posts;
        VnPost* post = new VnPost();
        // Inside a running job the wait is that job's.
        if (_vn_assignment() != nullptr) {
            post->pid(vnjobid());
        }
        post->port(mediator.port(0));
        post->triggers(triggers);
        posts.push(post);
        // The listener is a post list, sent under the graph-or-posts tag.
        VnApiRequest request(kVnSubmitGraph);
        request.content = &posts;
        // A supervisor that refused or failed to register the listener will
        // never post: waiting for it would not end.
        request.examineErrors = true;
        request.checks = VnApiRequest::kNoChecks;
        VnMessage reply;
        if (!_vn_exchange(request, reply) || reply.tag() == VnMessage::kRefused) {
            return false;
        }
    }

    VnTime start;
    start.setToNow();
    while (mediator.post().triggers().length() == 0) {
        if (mediator.eventloop(kPasses) < 0) {
            break;  // the listening side failed: report what we have
        }
        if (seconds > 0) {
            VnTime now;
            now.setToNow();
            if (now.value() - start.value() > seconds) {
                break;
            }
        }
    }

    VnPost outcome;
    outcome.copy(mediator.post());
    VnApiRequest request(kVnWaitDone);
    request.content = &outcome;
    request.examineErrors = false;
    request.checks = VnApiRequest::kNoChecks;
    VnMessage reply;
    return _vn_exchange(request, reply);
}
