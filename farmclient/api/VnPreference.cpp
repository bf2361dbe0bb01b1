#include "api/VnPreference.h"

VnPreference::VnPreference(const VnPreference& other) : VnPack(other) {
    copy(other);
}

VnPreference& VnPreference::operator=(const VnPreference& other) {
    if (this != &other) {
        VnPack::operator=(other);
        copy(other);
    }
    return *this;
}

VnPreference::~VnPreference() = default;

void VnPreference::copy(const VnPreference& other) {
    type_ = other.type_;
    entityPath_ = other.entityPath_;
    entityValue_ = other.entityValue_;
    tier_ = other.tier_;
    preset_ = other.preset_;
    user_ = other.user_;
    mandate_ = other.mandate_;
}

void VnPreference::encode() {
    store(1, type_);
    store(2, entityPath_);
    store(3, entityValue_);
    store(4, tier_);
    store(5, preset_);
    store(6, user_);
    store(7, mandate_);
}

void VnPreference::decode() {
    restore(1, type_);
    restore(2, entityPath_);
    restore(3, entityValue_);
    restore(4, tier_);
    restore(5, preset_);
    restore(6, user_);
    restore(7, mandate_);
}

void VnPreference::encodeXML() {
    storeXML("type", type_);
    storeXML("entity_path", entityPath_);
    storeXML("entity_value", entityValue_);
    storeXML("tier", tier_);
    storeXML("preset", preset_);
    storeXML("user", user_);
    storeXML("mandate", mandate_);
}

void VnPreference::decodeXML() {
    restoreXML("type", type_);
    restoreXML("entity_path", entityPath_);
    restoreXML("entity_value", entityValue_);
    restoreXML("tier", tier_);
    restoreXML("preset", preset_);
    restoreXML("user", user_);
    restoreXML("mandate", mandate_);
}
