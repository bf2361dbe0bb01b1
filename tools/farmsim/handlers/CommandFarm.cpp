#include "farmsim/handlers/CommandFarm.h"

#include "core/VnMessage.h"
#include "farmsim/FarmSim.h"
#include "model/VnJob.h"

CommandFarm::CommandFarm(FarmSim& sim) {
    const std::vector<VnString>& users = sim.state().users();
    if (!users.empty()) {
        admins_.insert(users.front().value());
    }
}

bool CommandFarm::isAdmin(const VnString& user) const {
    return admins_.count(user.value()) > 0;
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
