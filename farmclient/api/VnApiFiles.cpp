#include "api/VnApiFiles.h"

#include "api/VnApi.h"
#include "core/VnMessage.h"
#include "core/VnTags.h"

namespace {

// Unlike the other lists, a file reply may carry empty slots: every record is
// handed over, the gaps are skipped, and the reply keeps nothing.
template <typename List>
bool fetchAll(VnApiRequest& request, List& out) {
    request.expected = List::kType;
    request.unreachable = VnApiRequest::kNoSupervisor;
    VnMessage reply;
    if (!_vn_exchange(request, reply)) {
        return false;
    }
    List* list = _vn_content_as<List>(reply);
    if (list == nullptr) {
        _vn_say_unusable(request, reply);
        return false;
    }
    const int n = list->length();
    for (int i = 0; i < n; ++i) {
        auto* e = list->get(i);
        if (e != nullptr) {
            out.push(e);
        }
    }
    list->forget();
    return true;
}

}  // namespace

bool vnlistfiles(VnStringList& names) {
    VnApiRequest request(kVnListFiles);
    return fetchAll(request, names);
}

bool vngetfiles(VnStringList& names, VnFileList& files) {
    VnApiRequest request(kVnGetFiles);
    request.content = &names;
    return fetchAll(request, files);
}
