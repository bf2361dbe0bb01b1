/*
 * Implements the down-casts here, because dynamic_cast needs the complete job and worker types,
 * which the header only declares.
 */
#include "type/VornElement.h"

#include "type/VornJob.h"
#include "type/VornWorker.h"

namespace type {

VornWorker* VornElement::asWorker() {
    return dynamic_cast<VornWorker*>(this);
}

const VornWorker* VornElement::asWorker() const {
    return dynamic_cast<const VornWorker*>(this);
}

VornJob* VornElement::asJob() {
    return dynamic_cast<VornJob*>(this);
}

const VornJob* VornElement::asJob() const {
    return dynamic_cast<const VornJob*>(this);
}

}  // namespace type
