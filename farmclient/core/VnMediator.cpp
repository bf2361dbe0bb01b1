#include "core/VnMediator.h"

#include "core/VnStringList.h"
#include "core/VnTags.h"

namespace {

// The content when it is of the class the tag promises, else null.
template <typename T>
const T* contentOf(const VnMessage& message) {
    const VnPack* content = message.content();
    if (!content || message.contenttype() != T::kType || content->type() != T::kType) {
        return nullptr;
    }
    return static_cast<const T*>(content);
}

}  // namespace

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
    if (const VnPost* p = contentOf<VnPost>(message)) {
        post_.copy(*p);
    }
}

void VnMediator::respondText(const VnMessage& message) {
    const VnStringList* list = contentOf<VnStringList>(message);
    if (list && list->length() > 0 && list->get(0)) {
        buffer_ += *list->get(0);
    }
}

void VnMediator::respondSubscription(const VnMessage& message) {
    if (const VnPropertyHash* h = contentOf<VnPropertyHash>(message)) {
        stats_.copy(*h);
    }
}
