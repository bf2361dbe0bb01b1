/*
 * Gives Python construction, destruction and read access for callback records. Each getter
 * receives the record as its first argument, which PythonQt fills with the object the method is
 * called on, and returns a field by value, so changing the result leaves the record alone.
 */
#include "plugin/integration/VornCallbackWrapper.h"

#include "plugin/integration/RecordConversions.h"

namespace plugin {
namespace integration {

// PythonQt finds the constructor by its new_ prefix and the destructor by delete_, so the rest of
// both names has to match the class name.
type::VornCallback* VornCallbackDecorators::new_VornCallback() {
    return new type::VornCallback();
}

void VornCallbackDecorators::delete_VornCallback(type::VornCallback* record) {
    delete record;
}

QString VornCallbackDecorators::ready(const type::VornCallback* r) const {
    return r->ready;
}

QString VornCallbackDecorators::triggers(const type::VornCallback* r) const {
    return r->triggers;
}

QString VornCallbackDecorators::code(const type::VornCallback* r) const {
    return r->code;
}

QString VornCallbackDecorators::languageString(const type::VornCallback* r) const {
    return r->languageString;
}

int VornCallbackDecorators::id(const type::VornCallback* r) const {
    return r->id;
}

int VornCallbackDecorators::count(const type::VornCallback* r) const {
    return r->count;
}

}  // namespace integration
}  // namespace plugin
