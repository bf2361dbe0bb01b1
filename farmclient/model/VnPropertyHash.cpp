/*
 * Reads properties from text into the hash and joins them back into text, in full or simple form,
 * through the vn_text_items templates.
 */
#include "model/VnPropertyHash.h"

#include "model/VnTextItems.h"

void VnPropertyHash::revert(const VnString& text) {
    vn_text_items::revert<VnProperty>(*this, text);
}

VnString VnPropertyHash::convert() const {
    return vn_text_items::join<VnProperty>(*this, &VnProperty::fullname);
}

VnString VnPropertyHash::simpleconvert() const {
    return vn_text_items::join<VnProperty>(*this, &VnProperty::simplename);
}
