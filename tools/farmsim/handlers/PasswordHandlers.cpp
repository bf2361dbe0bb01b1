// Passwords: a user hands the supervisor a new account password, encrypted
// with the supervisor's public key; the farm decrypts it with the private
// half. The plain text is kept in the farm's memory only, never logged.
#include <string>

#include "api/VnAdminOrder.h"
#include "core/VnMessage.h"
#include "core/VnTags.h"
#include "farmsim/FarmSim.h"
#include "farmsim/handlers/FarmBook.h"

namespace {

// What a user can type: a text decrypted with the wrong key is noise.
bool typeable(const VnString& text) {
    for (int i = 0; i < text.length(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text.value()[i]);
        if (c < 0x20 || c > 0x7e) {
            return false;
        }
    }
    return text.length() > 0;
}

std::string key(const VnString& user, const VnString& domain) {
    return std::string(user.value()) + "@" + domain.value();
}

void updatePassword(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    const VnAdminOrder* order = request.contenttype() == VnAdminOrder::kType
                                    ? dynamic_cast<const VnAdminOrder*>(request.content())
                                    : nullptr;
    if (order == nullptr || order->username().length() == 0) {
        sim.errorReply(reply, "password order missing");
        return;
    }
    FarmBook& book = sim.ext<FarmBook>();
    // Users set their own password; an administrator may set anyone's.
    if (!(order->username() == request.user()) && book.refuseUnlessAdmin(request, reply)) {
        return;
    }
    VnString plain = FarmSim::passwordKey().decrypt(order->password());
    if (order->password().length() == 0 || !typeable(plain)) {
        plain.wipe();
        sim.errorReply(reply, "password could not be decrypted");
        return;
    }
    book.passwords[key(order->username(), order->userdomain())] = plain.str();
    plain.wipe();
}

// Known: acknowledged; unknown: refused.
void checkPassword(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    const FarmBook& book = sim.ext<FarmBook>();
    for (const auto& p : book.passwords) {
        if (p.first.compare(0, std::string(request.user().value()).size() + 1,
                            std::string(request.user().value()) + "@") == 0) {
            return;
        }
    }
    reply.tag(VnMessage::kRefused);
}

}  // namespace

FARMSIM_HANDLER(kVnUpdatePassword, updatePassword)
FARMSIM_HANDLER(kVnCheckPassword, checkPassword)
