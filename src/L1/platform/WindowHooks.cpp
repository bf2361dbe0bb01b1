#include "platform/WindowHooks.h"

namespace platform {

bool nativeEvent(QWidget* /*window*/, void* /*message*/) {
    return false;
}

void setTitleBarColor(unsigned long long /*windowId*/, const QColor& /*colour*/) {}

}  // namespace platform
