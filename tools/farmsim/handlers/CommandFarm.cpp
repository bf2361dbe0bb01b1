/*
 * Answers who administers the farm from FarmBook's user table, so rights live in one place, and
 * keeps a count and a last copy of request contents by tag. Handlers call record before they check
 * a request, and mayTouch before they act on a job.
 */
#include "farmsim/handlers/CommandFarm.h"

#include "api/VnFilter.h"
#include "core/VnMessage.h"
#include "farmsim/FarmSim.h"
#include "farmsim/handlers/FarmBook.h"
#include "model/VnJob.h"

bool CommandFarm::isAdmin(const VnString& user) const {
    return sim_.ext<FarmBook>().isAdmin(user);
}

void CommandFarm::grantAdmin(const VnString& user) {
    sim_.ext<FarmBook>().grantAdmin(user);
}

void CommandFarm::revokeAdmin(const VnString& user) {
    FarmBook& book = sim_.ext<FarmBook>();
    // Looked up with find, so that revoking from an unknown user does not create a record.
    const auto it = book.users.find(user.value());
    if (it != book.users.end()) {
        it->second.access &= ~FarmBook::kAdminBit;
    }
}

bool CommandFarm::mayTouch(FarmSim&, const VnString& user, const VnJob& job) const {
    return isAdmin(user) || user == job.user();
}

void CommandFarm::record(int tag, const VnPack& content) {
    ++received_[tag];
    // A copy through the packed form keeps the record exactly as it travelled.
    VnPack& source = const_cast<VnPack&>(content);
    source.pack();
    std::unique_ptr<VnPack> copy(VnMessage::mapobj(content.type()));
    if (copy) {
        copy->unpack(source.packContents(), source.packSize());
    }
    source._clear();
    last_[tag] = std::move(copy);
}

int CommandFarm::received(int tag) const {
    const auto it = received_.find(tag);
    return it == received_.end() ? 0 : it->second;
}

bool _farmsim_filter_holds(const VnFilter& filter, const std::string& have) {
    // With values a and b, the text "a" holds, and fails under negation. A filter without values
    // holds only when negated.
    bool hit = false;
    for (int i = 0; i < filter.fields().length() && !hit; ++i) {
        const VnField* f = filter.fields().get(i);
        hit = f != nullptr && f->value().str() == have;
    }
    return filter.neg() ? !hit : hit;
}
