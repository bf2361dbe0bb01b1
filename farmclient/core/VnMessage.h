#pragma once

#include "core/VnAddress.h"
#include "core/VnMacAddress.h"
#include "core/VnPack.h"
#include "core/VnString.h"
#include "core/VnTags.h"

// The envelope of every request and reply: a tag (the request or reply
// code), the sender's identity (user, network domain, hardware address), the
// farm domain and region, the envelope version and at most one content
// object. The message owns its content: clear(), copy() and destruction
// delete it, unless the caller detached it first with content(nullptr) or
// release(). A received content is created from the type code in the stream
// through the type registry (mapobj).
//
// Binary fields, in the order written: 1 tag, 2 user, 5 domain, 6 MAC address
// (object 155), 4 content type, 3 content (object, only when there is one),
// 7 version, 8 farm domain, 9 farm region. The peer address is never written.
class VnMessage : public VnPack {
public:
    enum { kType = 7, kVersion = 530 };
    // The reply tags, kFailed, kAcknowledged, kRefused, ...: enum Tag, at the
    // end of the class.

    VnMessage() = default;
    explicit VnMessage(int tag) : tag_(tag) {}
    // Copies the header; the copy's content is a new empty object of the
    // source content's class (see copy()).
    VnMessage(const VnMessage& other);
    VnMessage& operator=(const VnMessage& other);
    ~VnMessage() override;

    int type() const override { return kType; }
    // The fixed fields (all but the content), by id and XML name (see
    // VnFieldTable.h); the content is written and read here.
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    void encode() override;
    void decode() override;
    VnString typeXML() const override { return VnString("message"); }
    void encodeXML() override;
    // Fills "content" only into a content object the message already holds
    // (the caller sets an empty object of the expected class first).
    void decodeXML() override;

    // Reads an object field into a new object whose class the type registry
    // chooses from the field's type code. An unregistered code, an object
    // that does not confirm the code or a bad length skip the field and store
    // nothing.
    virtual void restoreptr(short id, VnPack** target);

    int tag() const { return tag_; }
    void tag(int tag) { tag_ = tag; }
    int version() const { return version_; }
    void version(int version) { version_ = version; }
    const VnString& user() const { return user_; }
    void user(const VnString& user) { user_ = user; }
    const VnString& domain() const { return domain_; }
    void domain(const VnString& domain) { domain_ = domain; }
    const VnString& vorndomain() const { return vorndomain_; }
    void vorndomain(const VnString& domain) { vorndomain_ = domain; }
    const VnString& vornregion() const { return vornregion_; }
    void vornregion(const VnString& region) { vornregion_ = region; }
    const VnAddress& address() const { return address_; }
    void address(const VnAddress& address) { address_.copy(address); }
    const VnMacAddress& macaddress() const { return macaddress_; }
    void macaddress(const VnMacAddress& mac) { macaddress_.copy(mac); }

    int contenttype() const { return contenttype_; }
    // The content, still owned by the message; null when there is none.
    VnPack* content() const { return content_; }
    // Stores the pointer; a non-null object sets the content type to its
    // type(). A content held before is neither deleted nor detached: replace
    // only a content you still own. Null detaches without deleting and keeps
    // the content type.
    void content(VnPack* p);
    // Detaches the content without deleting it.
    void release() { content_ = nullptr; }
    // Deletes the content; the content type stays.
    void clear();
    // Copies tag, header texts, content type, MAC address and version; the
    // content becomes a new empty object of the source content's class
    // (reported on the debug stream), never a copy of the source's object.
    void copy(const VnMessage& other);

    // The type registry: a new empty object for a content type code, owned by
    // the caller; null (and a line on the debug stream) for a code without a class.
    static VnPack* mapobj(int code);

private:
    bool peekObjectType(int& code);

    int tag_ = 0;
    VnAddress address_;
    VnMacAddress macaddress_;
    VnString user_;
    VnString domain_;
    VnString vorndomain_;
    VnString vornregion_;
    int version_ = kVersion;
    int contenttype_ = 0;
    VnPack* content_ = nullptr;

public:
    // The reply tags of VnTags.def, and the two requests the client itself
    // makes of any peer. Last in the class: the formatter does not follow an
    // include inside a class body.
    // clang-format off
    enum Tag {
#define VN_REPLY(code, Name, text) k##Name = code,
#include "core/VnTags.def"
        kDiscovery = kVnDiscovery,
        kJoinDomain = kVnJoinDomain,
    };
    // clang-format on
};

// The content of a message as the class the caller expects; null when the
// message's content type is another class's code or its content is not of
// that class (never a blind cast).
template <typename T>
T* _vn_content_as(const VnMessage& message) {
    return message.contenttype() == T::kType ? dynamic_cast<T*>(message.content()) : nullptr;
}
