/*
 * Derives a setting's type name from its default value and prints the declaration for debugging.
 */
#include "type/ConfigDetail.h"

namespace type {

QString ConfigDetail::typeName() const {
    // An invalid QVariant has no type name; QVariant(5) gives "int".
    const char* const name = defaultValue.typeName();
    return name ? QString::fromLatin1(name) : QString();
}

}  // namespace type

QDebug operator<<(QDebug debug, const type::ConfigDetail& detail) {
    // Restores the caller's spacing, which nospace() changes.
    QDebugStateSaver saver(debug);
    debug.nospace() << "Area: " << detail.area << " Group: " << detail.group
                    << " Key: " << detail.key << " Position: " << detail.position
                    << " Default: " << detail.defaultValue
                    << " In Preferences: " << (detail.availableInPreferences ? "true" : "false");
    return debug;
}
