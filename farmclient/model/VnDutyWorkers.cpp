#include "model/VnDutyWorkers.h"

std::string VnDutyWorkers::formOf(VnHost& host) {
    host.pack();
    std::string form(host.packContents(), static_cast<size_t>(host.packSize()));
    host._clear();
    const int local[] = {host.recontact(), host.requeue(), host.majorver(), host.minorver(),
                         host.pointver()};
    form.append(reinterpret_cast<const char*>(local), sizeof(local));
    for (const VnString& text : {host.version(), host.patchver()}) {
        const int n = text.length();
        form.append(reinterpret_cast<const char*>(&n), sizeof(n));
        form.append(text.value(), static_cast<size_t>(n));
    }
    return form;
}

void VnDutyWorkers::share(VnDuty& duty) {
    // Writing lends the record a buffer: the duty's own record to write (a
    // duty just read holds its own, so this copies nothing then).
    VnHost& worker = duty.ownHost();
    std::string name(worker.name().value(), static_cast<size_t>(worker.name().length()));
    std::string form = formOf(worker);
    auto at = kept_.find(name);
    if (at != kept_.end() && at->second.form == form) {
        duty.shareHost(at->second.holder);
        return;
    }
    Kept& kept = kept_[std::move(name)];
    kept.holder.shareHost(duty);
    kept.form = std::move(form);
}
