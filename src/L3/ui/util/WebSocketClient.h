#pragma once

// The supervisor proxy's change-feed client of the program's main window,
// for the parts that reach it without holding the window (plug-ins, the
// mini job list, scripts).

#include <memory>

namespace proxy {
class VornSupervisorProxyClient;
}

namespace ui {
namespace util {

/// The feed of the main window's farm context, made and connected on the
/// first call (context::FarmContext::feed()); every call gives the same
/// client while the context lives. Null while no main window exists: the
/// client belongs to the window's farm context and goes with it.
std::shared_ptr<proxy::VornSupervisorProxyClient> webSocketClient();

}  // namespace util
}  // namespace ui
