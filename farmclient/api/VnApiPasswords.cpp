#include "api/VnApiPasswords.h"

#include "api/VnAdminOrder.h"
#include "api/VnApi.h"
#include "core/VnClient.h"
#include "core/VnMessage.h"
#include "core/VnRsaPublicKey.h"
#include "core/VnTags.h"

namespace {
bool accepted(VnApiRequest& request) {
    // Error replies count as failures: a supervisor that could not store the
    // password must not look as if it had.
    request.examineErrors = true;
    request.checks = VnApiRequest::kNoChecks;
    VnMessage reply;
    return _vn_exchange(request, reply) && reply.tag() != VnMessage::kRefused;
}
}  // namespace

VnString vnencryptpassword(const VnString& text) {
    return VnRsaPublicKey::passwordKey().encrypt(text);
}

bool vnupdatepassword(const VnString& user, const VnString& domain, const VnString& password) {
    // The client reads the settings first: they name the key to encrypt with.
    VnClient client;
    VnAdminOrder order;
    order.password(vnencryptpassword(password));
    order.username(user.length() > 0 ? user : vncurrentuser());
    order.userdomain(domain.length() > 0 ? domain : vncurrentdomain());
    VnApiRequest request(kVnUpdatePassword);
    request.client = &client;
    request.content = &order;
    return accepted(request);
}

bool vncheckpassword() {
    VnApiRequest request(kVnCheckPassword);
    return accepted(request);
}
