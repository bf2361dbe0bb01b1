/*
 * Reads properties from text into the list, joins them back in full or simple form and finds one
 * by name, all through the shared vn_text_items templates.
 */
#include "model/VnPropertyList.h"

#include "model/VnTextItems.h"

void VnPropertyList::revert(const VnString& text) {
    vn_text_items::revert<VnProperty>(*this, text);
}

VnString VnPropertyList::convert() const {
    return vn_text_items::join<VnProperty>(*this, &VnProperty::fullname);
}

VnString VnPropertyList::simpleconvert() const {
    return vn_text_items::join<VnProperty>(*this, &VnProperty::simplename);
}

VnProperty* VnPropertyList::find(const VnString& name) const {
    return vn_text_items::find<VnProperty>(*this, name);
}
