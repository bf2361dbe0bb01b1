// Resource, reservation and property texts arrive in worker records and job
// records from the supervisor, history files and log names from the log
// tree, and worker records in replies: reading, booking and writing them
// back must end on any input, without a crash.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/VnStringHash.h"
#include "model/VnHistory.h"
#include "model/VnHost.h"
#include "model/VnLog.h"
#include "model/VnPropertyHash.h"
#include "model/VnPropertyList.h"
#include "model/VnReservationList.h"
#include "model/VnResourceHash.h"
#include "model/VnResourceList.h"
#include "model/VnValue.h"
#include "model/VnVariableId.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) {
        return 0;
    }
    const VnString text(reinterpret_cast<const char*>(data), static_cast<int>(size));

    VnResourceHash resources;
    resources.revert(text);
    (void)resources.check(text);
    (void)resources.works(text);
    resources.accept(text);
    resources.release(text);
    VnResourceHash again;
    again.revert(resources.convert());
    VnResourceList list;
    list.revert(text);
    (void)list.simpleconvert();

    VnReservationList reservations;
    reservations.revert(text);
    reservations.revert(reservations.convert());

    VnPropertyHash properties;
    properties.revert(text);
    VnPropertyList plist;
    plist.revert(properties.convert());
    VnStringHash none;
    for (int i = 0; i < plist.length(); ++i) {
        plist.get(i)->refresh(none);
    }

    std::unique_ptr<VnValue> monitor(parsevalue(text));
    if (monitor) {
        monitor->refresh(none);
        std::unique_ptr<VnValue> back(parsevalue(monitor->cls() + " {" + monitor->compose() + "}"));
    }

    VnVariableId id;
    id.fullname(text);
    id.value(text);

    VnHost host;
    host.unpack(text.value(), text.length());
    host.properties(text);
    host.release(text, 3);
    VnLog log;
    log.unpack(text.value(), text.length());
    VnHistory history;
    history.unpack(text.value(), text.length());
    (void)VnLog::hostlogfile(VnString("/logs"), text, 208);
    return 0;
}
