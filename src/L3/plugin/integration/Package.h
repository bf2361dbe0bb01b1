#pragma once
// The object of the Python class "Package" (PythonQt.zav): it has nothing of
// its own; PackageWrapper serves its methods.
#include <QObject>

namespace plugin {
namespace integration {

class Package : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

}  // namespace integration
}  // namespace plugin
