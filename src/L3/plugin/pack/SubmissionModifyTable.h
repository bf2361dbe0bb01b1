#pragma once
// The job fields a modification may change: each by the label of the
// argument that shows it in the basic pages, with the job field it names
// and how a form value is written into a farm job.
#include <QMap>
#include <QString>
#include <QVariant>
#include <functional>

#include "core/VnString.h"

class VnJob;

namespace plugin {
namespace pack {
namespace util {

class VornJobModifyParameter {
public:
    VornJobModifyParameter() = default;
    VornJobModifyParameter(const VnString& field,
                           const std::function<void(VnJob&, const QVariant&)>& set)
        : fieldName(field), setter(set) {}
    VornJobModifyParameter(const VornJobModifyParameter&) = default;
    ~VornJobModifyParameter() = default;

    VnString fieldName;
    std::function<void(VnJob&, const QVariant&)> setter;
};

/// The 35 rows by label, built on the first call.
const QMap<QString, VornJobModifyParameter>& buildParameterToModifyParameterMap();

}  // namespace util
}  // namespace pack
}  // namespace plugin
