#include "plugin/IWindowActions.h"

namespace plugin {

IWindowActions::~IWindowActions() = default;

}  // namespace plugin
