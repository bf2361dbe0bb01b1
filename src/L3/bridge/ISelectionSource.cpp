/*
 * Holds the out-of-line definition of the destructor that implementing classes' destructors call.
 */
#include "bridge/ISelectionSource.h"

namespace plugin {

ISelectionSource::~ISelectionSource() = default;

}  // namespace plugin
