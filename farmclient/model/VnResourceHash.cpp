/*
 * Books reservation texts on a worker's resources. The four booking methods each parse their text
 * into a temporary list and look up every reservation by its "class.name". check() and works()
 * only test and stop at the first failure, while accept() and release() change the used counts.
 */
#include "model/VnResourceHash.h"

#include "model/VnReservationList.h"
#include "model/VnTextItems.h"

void VnResourceHash::revert(const VnString& text) {
    vn_text_items::revert<VnResource>(*this, text);
}

VnString VnResourceHash::convert() const {
    return vn_text_items::join<VnResource>(*this, &VnResource::fullname);
}

VnString VnResourceHash::simpleconvert() const {
    return vn_text_items::join<VnResource>(*this, &VnResource::simplename);
}

void VnResourceHash::reset() {
    for (int s = 0; s < slotCount(); ++s) {
        // Slots can be empty, so the pointer is tested before use.
        if (VnResource* r = valueAt(s)) {
            r->clear();
        }
    }
}

bool VnResourceHash::check(const VnString& reservations) const {
    VnReservationList list;
    list.revert(reservations);
    for (int i = 0; i < list.length(); ++i) {
        const VnReservation* r = list.get(i);
        const VnResource* res = get(r->resname());
        // A resource the worker lacks fails the whole text; an empty list skips the loop and
        // returns true.
        if (res == nullptr || !res->check(*r)) {
            return false;
        }
    }
    return true;
}

bool VnResourceHash::works(const VnString& reservations) const {
    VnReservationList list;
    list.revert(reservations);
    for (int i = 0; i < list.length(); ++i) {
        const VnReservation* r = list.get(i);
        const VnResource* res = get(r->resname());
        if (res == nullptr || !res->works(*r)) {
            return false;
        }
    }
    return true;
}

void VnResourceHash::accept(const VnString& reservations) {
    VnReservationList list;
    list.revert(reservations);
    for (int i = 0; i < list.length(); ++i) {
        const VnReservation* r = list.get(i);
        // An unknown resource does not stop the loop, so the remaining reservations are still
        // booked; check() is what rejects such a text.
        if (VnResource* res = get(r->resname())) {
            res->accept(*r);
        }
    }
}

void VnResourceHash::release(const VnString& reservations) {
    VnReservationList list;
    list.revert(reservations);
    for (int i = 0; i < list.length(); ++i) {
        const VnReservation* r = list.get(i);
        if (VnResource* res = get(r->resname())) {
            res->release(*r);
        }
    }
}
