/*
 * Answers Python's questions about scene files by building a reader for the given filename inside
 * the call and returning its result as a variant. The package object is checked for null but
 * supplies no data, so which package is passed makes no difference to the answer.
 */
#include "plugin/integration/PackageWrapper.h"

#include <new>

#include "exception/Assert.h"
#include "exception/VornUIError.h"
#include "plugin/integration/Package.h"
#include "plugin/renderfile/pack/MaxwellRenderFile.h"

namespace plugin {
namespace integration {
namespace {

const QString invalidPackage = QStringLiteral("Trying to get value from an invalid package");

}  // namespace

Package* PackageWrapper::new_Package() {
    Package* package = new (std::nothrow) Package(nullptr);
    if (!package) {
        throw exception::VornUIError(QStringLiteral("Could not allocate memory."));
    }
    return package;
}

void PackageWrapper::delete_Package(Package*) {}

QVariant PackageWrapper::getCinema4DTakeNames(Package* package, const QString&) {
    VN_ASSERT(package, invalidPackage);
    // An invalid QVariant becomes None in Python.
    return QVariant();
}

QVariant PackageWrapper::getMaxwellRenderOptions(Package* package, const QString& filename) {
    VN_ASSERT(package, invalidPackage);
    // The reader is a local object, so nothing of it is kept for the next call.
    const renderfile::pack::MaxwellRenderFile reader(filename);
    return renderfile::pack::toMap(reader.renderOptions());
}

QVariant PackageWrapper::getMaxwellCameraNames(Package* package, const QString& filename) {
    VN_ASSERT(package, invalidPackage);
    const renderfile::pack::MaxwellRenderFile reader(filename);
    return reader.cameraNames();
}

}  // namespace integration
}  // namespace plugin
