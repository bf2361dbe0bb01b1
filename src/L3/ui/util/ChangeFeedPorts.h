#pragma once

// The ports of the supervisor proxy's change feed that the farm context's
// next feed is made for (context::FarmContext::feedPorts()).

#include <QPair>

namespace ui {
namespace util {

/// The feed and catch-up ports the next feed is made for: the settings
/// VORN_CHANGE_FEED_PORT and VORN_CHANGE_FEED_CATCH_UP_PORT (50555 and
/// 50556; a value that is no port gives the default), unless ports were
/// given with setChangeFeedPorts (a feed port of 0 goes back to the
/// settings).
QPair<int, int> changeFeedPorts();

}  // namespace util
}  // namespace ui
