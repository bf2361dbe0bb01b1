/*
 * Reads resources from text into the list, joins them back with fullname() or simplename() and
 * finds one by name, all through the shared vn_text_items templates.
 */
#include "model/VnResourceList.h"

#include "model/VnTextItems.h"

void VnResourceList::revert(const VnString& text) {
    vn_text_items::revert<VnResource>(*this, text);
}

VnString VnResourceList::convert() const {
    return vn_text_items::join<VnResource>(*this, &VnResource::fullname);
}

VnString VnResourceList::simpleconvert() const {
    return vn_text_items::join<VnResource>(*this, &VnResource::simplename);
}

VnResource* VnResourceList::find(const VnString& name) const {
    return vn_text_items::find<VnResource>(*this, name);
}
