#include "model/VnHostStats.h"

VnHostStats::~VnHostStats() = default;

void VnHostStats::copy(const VnHostStats& other) {
    if (&other == this) {
        return;
    }
    macaddress_ = other.macaddress_;
    user_load_ = other.user_load_;
    system_load_ = other.system_load_;
    user_memory_ = other.user_memory_;
    system_memory_ = other.system_memory_;
    user_swap_ = other.user_swap_;
    system_swap_ = other.system_swap_;
}

void VnHostStats::encode() {
    store(1, macaddress_);
    store(2, user_load_);
    store(3, system_load_);
    store(4, user_memory_);
    store(5, system_memory_);
    store(6, user_swap_);
    store(7, system_swap_);
}

void VnHostStats::decode() {
    restore(1, macaddress_);
    restore(2, user_load_);
    restore(3, system_load_);
    restore(4, user_memory_);
    restore(5, system_memory_);
    restore(6, user_swap_);
    restore(7, system_swap_);
}

void VnHostStats::encodeXML() {
    storeXML("mac_address", macaddress_);
    storeXML("user_load", user_load_);
    storeXML("system_load", system_load_);
    storeXML("user_memory", user_memory_);
    storeXML("system_memory", system_memory_);
    storeXML("user_swap", user_swap_);
    storeXML("system_swap", system_swap_);
}

void VnHostStats::decodeXML() {
    restoreXML("mac_address", macaddress_);
    restoreXML("user_load", user_load_);
    restoreXML("system_load", system_load_);
    restoreXML("user_memory", user_memory_);
    restoreXML("system_memory", system_memory_);
    restoreXML("user_swap", user_swap_);
    restoreXML("system_swap", system_swap_);
}
