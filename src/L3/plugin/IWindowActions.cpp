/*
 * Gives the interface its out-of-line destructor and a default that drops error messages.
 */
#include "plugin/IWindowActions.h"

namespace plugin {

IWindowActions::~IWindowActions() = default;

void IWindowActions::setErrorBarMessage(const QString&, const QString&) {}

}  // namespace plugin
