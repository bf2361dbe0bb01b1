/*
 * Sorts incoming messages by tag and stores their content in the mediator's own members. Posts and
 * statistics replace the previous ones, while texts accumulate in the buffer.
 */
#include "core/VnMediator.h"

#include "core/VnStringList.h"
#include "core/VnTags.h"

VnMediator::VnMediator() = default;

VnMediator::~VnMediator() = default;

void VnMediator::eventhandler(int tag, VnMessage& message, VnConnection&) {
    switch (tag) {
        case kVnPostEvent:
            respondPost(message);
            break;
        case kVnPostText:
            respondText(message);
            break;
        case kVnPostStats:
            respondSubscription(message);
            break;
        default:
            break;
    }
}

void VnMediator::respondPost(const VnMessage& message) {
    if (const VnPost* p = _vn_content_as<VnPost>(message)) {
        // Copied because the message owns its content and deletes it with itself.
        post_.copy(*p);
    }
}

void VnMediator::respondText(const VnMessage& message) {
    const VnStringList* list = _vn_content_as<VnStringList>(message);
    // An empty list or a null first entry leaves the buffer unchanged; later entries are ignored.
    if (list && list->length() > 0 && list->get(0)) {
        buffer_ += *list->get(0);
    }
}

void VnMediator::respondSubscription(const VnMessage& message) {
    if (const VnPropertyHash* h = _vn_content_as<VnPropertyHash>(message)) {
        stats_.copy(*h);
    }
}
