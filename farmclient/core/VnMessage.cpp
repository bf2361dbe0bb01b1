#include "core/VnMessage.h"

#include "core/VnContentRegistry.h"
#include "core/VnDebug.h"

namespace {

enum : short {
    kTagField = 1,
    kUserField = 2,
    kContentField = 3,
    kContentTypeField = 4,
    kDomainField = 5,
    kMacAddressField = 6,
    kVersionField = 7,
    kFarmDomainField = 8,
    kFarmRegionField = 9,
};

// One diagnostic record without the time mark.
void debugLine(const VnString& line) {
    VnDebug* d = vn_debug_obj();
    d->lock();
    *d << line << "\n";
    d->unlock();
}

}  // namespace

VnMessage::VnMessage(const VnMessage& other) : VnPack() {
    copy(other);
}

VnMessage& VnMessage::operator=(const VnMessage& other) {
    copy(other);
    return *this;
}

VnMessage::~VnMessage() {
    clear();
}

void VnMessage::content(VnPack* p) {
    content_ = p;
    if (p) {
        contenttype_ = p->type();
    }
}

void VnMessage::clear() {
    // Every content the message holds is its own (callers that lend an object
    // detach it first), and VnPack's destructor is virtual, so any class can
    // be deleted here, registered or not.
    delete content_;
    content_ = nullptr;
}

void VnMessage::copy(const VnMessage& other) {
    if (&other == this) {
        return;
    }
    tag_ = other.tag_;
    user_ = other.user_;
    domain_ = other.domain_;
    vorndomain_ = other.vorndomain_;
    vornregion_ = other.vornregion_;
    contenttype_ = other.contenttype_;
    macaddress_.copy(other.macaddress_);
    version_ = other.version_;
    clear();
    if (other.content_) {
        content_ = mapobj(other.contenttype_);
        debugLine("ERROR: using message copy");
    }
}

VnPack* VnMessage::mapobj(int code) {
    VnPack* object = VnContentRegistry::create(code);
    if (!object) {
        VnString line("trying to decode unregistered class: ");
        line += code;
        debugLine(line);
    }
    return object;
}

void VnMessage::encode() {
    store(kTagField, tag_);
    store(kUserField, user_);
    store(kDomainField, domain_);
    store(kMacAddressField, macaddress_);
    store(kContentTypeField, contenttype_);
    if (content_) {
        store(kContentField, *content_);
    }
    store(kVersionField, version_);
    store(kFarmDomainField, vorndomain_);
    store(kFarmRegionField, vornregion_);
}

void VnMessage::decode() {
    restore(kTagField, tag_);
    restore(kUserField, user_);
    restore(kDomainField, domain_);
    restoreMacAddress();
    restore(kContentTypeField, contenttype_);
    restoreptr(kContentField, &content_);
    restore(kVersionField, version_);
    restore(kFarmDomainField, vorndomain_);
    restore(kFarmRegionField, vornregion_);
}

bool VnMessage::peekObjectType(int& code) {
    if (remaining() < 4) {
        return false;
    }
    code = _rc_int32(readPosition());
    return true;
}

void VnMessage::restoreMacAddress() {
    if (fieldId() != kMacAddressField || fieldType() != kObject) {
        return;
    }
    int code = 0;
    if (peekObjectType(code) && code != macaddress_.type()) {
        trashObj(kMacAddressField);
        return;
    }
    restore(kMacAddressField, macaddress_);
}

void VnMessage::restoreptr(short id, VnPack** target) {
    if (fieldId() != id || fieldType() != kObject || !target) {
        return;
    }
    int code = 0;
    if (!peekObjectType(code)) {
        trashObj(id);  // too short even for the type code: the rest is dropped
        return;
    }
    clear();
    VnPack* object = mapobj(code);
    if (!object || object->type() != code) {
        delete object;
        trashObj(id);
        return;
    }
    restore(id, *object);
    if (consumed()) {
        *target = object;
    } else {
        delete object;  // the length did not fit the field
    }
}

void VnMessage::encodeXML() {
    storeXML("tag", tag_);
    storeXML("user", user_);
    storeXML("domain", domain_);
    storeXML("mac_address", macaddress_);
    storeXML("content_type", contenttype_);
    if (content_) {
        storeXML("content", *content_);
    }
    storeXML("version", version_);
    storeXML("vorn_domain", vorndomain_);
    storeXML("vorn_region", vornregion_);
}

void VnMessage::decodeXML() {
    restoreXML("tag", tag_);
    restoreXML("user", user_);
    restoreXML("domain", domain_);
    restoreXML("mac_address", macaddress_);
    restoreXML("content_type", contenttype_);
    if (content_) {
        restoreXML("content", *content_);
    }
    restoreXML("version", version_);
    restoreXML("vorn_domain", vorndomain_);
    restoreXML("vorn_region", vornregion_);
}
