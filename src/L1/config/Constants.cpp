#include "config/Constants.h"

#include "core/VnTime.h"

namespace config {
namespace constants {

static_assert(vornEpochOffset == VnTime::kEpoch,
              "the client library and the window share one epoch");

// Supplied by the build (src/L1/CMakeLists.txt) so that no maker's address is
// built into the sources.
const QString applicationOrganizationDomain = QStringLiteral(VORNUI_ORGANIZATION_DOMAIN);
const QString urlDocumentationVornUI = QStringLiteral(VORNUI_URL_DOCUMENTATION_UI);
const QString urlDocumentationVorn = QStringLiteral(VORNUI_URL_DOCUMENTATION_FARM);

}  // namespace constants
}  // namespace config
