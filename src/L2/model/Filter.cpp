/*
 * Collects name and value pairs under one comparison sign and, on request, turns the named ones
 * into a newly allocated farm query filter.
 */
#include "model/Filter.h"

#include <memory>

#include "api/VnField.h"
#include "api/VnFilter.h"
#include "core/VnString.h"
#include "farm/VnQt.h"

namespace model {

namespace {}  // namespace

Filter::Filter(const QString& name, const QString& sign, const QString& value) : sign_(sign) {
    addField(name, value);
}

void Filter::addField(const QString& name, const QString& value) {
    fields_.append(Field(name, value));
}

VnFilter* Filter::buildVnFilter() const {
    auto filter = std::make_unique<VnFilter>();
    bool any = false;
    const VnString sign = farm::toVnString(sign_);
    for (const Field& field : fields_) {
        if (field.first.isEmpty()) {
            continue;
        }
        const VnString name = farm::toVnString(field.first);
        auto value = std::make_unique<VnField>(name);
        // The sign is set after the value, so that the filter's own sign is the one the field ends
        // with.
        value->value(farm::toVnString(field.second));
        value->sign(sign);
        // push() gets a raw pointer: release() gives up the field here, so the unique_ptr no
        // longer frees it.
        filter->fields().push(value.release());
        filter->sign(sign);
        filter->name(name);
        any = true;
    }
    return any ? filter.release() : nullptr;
}

}  // namespace model
