#pragma once
// The Python class "Package" (PythonQt.zav), with which submission plug-ins
// read the render engine's scene files: camera names and render options.
// Every slot but the constructor takes the package first. Each call reads
// the file anew (nothing cached) on the calling thread, Python's (GUI).
#include <QObject>
#include <QString>
#include <QVariant>

namespace plugin {
namespace integration {

class Package;

class PackageWrapper : public QObject {
    Q_OBJECT
public slots:
    plugin::integration::Package* new_Package();
    void delete_Package(plugin::integration::Package* package);
    /// Always None; the file is not read.
    QVariant getCinema4DTakeNames(plugin::integration::Package* package, const QString& filename);
    /// The scene's render options, a map of 86 keys (start values for a file
    /// that cannot be read).
    QVariant getMaxwellRenderOptions(plugin::integration::Package* package,
                                     const QString& filename);
    /// The scene's camera names in the engine's order (empty for a file that
    /// cannot be read).
    QVariant getMaxwellCameraNames(plugin::integration::Package* package, const QString& filename);
};

}  // namespace integration
}  // namespace plugin
