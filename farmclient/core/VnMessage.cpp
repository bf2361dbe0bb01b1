#include "core/VnMessage.h"

#include <memory>

#include "core/VnContentRegistry.h"
#include "core/VnDebug.h"
#include "core/VnFieldTable.h"

namespace {

enum : short { kContentField = 3 };

// The content travels between the table's rows: after these, before the rest.
constexpr int kRowsBeforeContent = 5;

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
    copyFields(other);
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

// In encode order. A MAC address of another class is skipped rather than
// ending the stream.
const VnFieldTable& VnMessage::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType,
                          {
                              VN_FIELD(VnMessage, 1, tag_, "tag"),
                              VN_FIELD(VnMessage, 2, user_, "user"),
                              VN_FIELD(VnMessage, 5, domain_, "domain"),
                              VN_FIELD(VnMessage, 6, macaddress_, "mac_address"),
                              VN_FIELD(VnMessage, 4, contenttype_, "content_type"),
                              VN_FIELD(VnMessage, 7, version_, "version"),
                              VN_FIELD(VnMessage, 8, vorndomain_, "vorn_domain"),
                              VN_FIELD(VnMessage, 9, vornregion_, "vorn_region"),
                          },
                          VnFieldTable::kSkipForeignObjects | VnFieldTable::kOwnDecode);
    return table;
}

void VnMessage::encode() {
    encodeFields(0, kRowsBeforeContent);
    if (content_) {
        store(kContentField, *content_);
    }
    encodeFields(kRowsBeforeContent);
}

void VnMessage::decode() {
    if (fieldId() == kContentField) {
        restoreptr(kContentField, &content_);
    } else {
        decodeField();
    }
}

bool VnMessage::peekObjectType(int& code) {
    if (remaining() < 4) {
        return false;
    }
    code = _rc_int32(readPosition());
    return true;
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
    // Owned until it is the message's: a decode that ends by an exception
    // (out of memory, a reply whose bytes broke off) leaves nothing behind.
    std::unique_ptr<VnPack> object(mapobj(code));
    if (!object || object->type() != code) {
        trashObj(id);
        return;
    }
    object->beginContent();
    restore(id, *object);
    if (consumed()) {
        *target = object.release();
    }  // else the length did not fit the field
}

void VnMessage::encodeXML() {
    encodeFieldsXML(0, kRowsBeforeContent);
    if (content_) {
        storeXML("content", *content_);
    }
    encodeFieldsXML(kRowsBeforeContent);
}

void VnMessage::decodeXML() {
    decodeFieldsXML();
    if (content_) {
        restoreXML("content", *content_);
    }
}
