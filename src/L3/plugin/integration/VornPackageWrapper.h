#pragma once
// The Python class "VornPackage" (PythonQt.zav): its constructor, destructor and
// read-only methods over a type::VornPackage. Lists and maps hand Python
// independent copies. GUI thread only (Python runs there).
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "type/VornPackage.h"
#include "type/VornStatusTally.h"

namespace plugin {
namespace integration {

class VornPackageDecorators : public QObject {
    Q_OBJECT
public slots:
    /// A default record (empty texts, zeros, null times); Python owns it.
    type::VornPackage* new_VornPackage();
    /// Frees a record Python owned; null is ignored.
    void delete_VornPackage(type::VornPackage* record);
    /// The nested entries, copies in order.
    QVariantList packages(const type::VornPackage* r) const;
    /// The package entry's name.
    QString name(const type::VornPackage* r) const;
    /// The package entry's value text.
    QString value(const type::VornPackage* r) const;
    /// The package entry's object type code.
    int objectType(const type::VornPackage* r) const;
};

}  // namespace integration
}  // namespace plugin
