#pragma once

#include <QString>
#include <memory>

namespace config {
class IConfig;

namespace pack {
namespace util {

// Defaults at preference levels exist only in the central store: these act
// on a centrally stored setting and do nothing (answer false) for a null
// pointer or any other kind.
void saveDefault(const std::shared_ptr<IConfig>& config, const QString& level, bool mandated);
void clearDefault(const std::shared_ptr<IConfig>& config);
bool hasDefault(const std::shared_ptr<IConfig>& config);

}  // namespace util
}  // namespace pack
}  // namespace config
