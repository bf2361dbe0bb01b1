#pragma once
// The Python class "VornCallback" (PythonQt.zav): its constructor, destructor and
// read-only methods over a type::VornCallback. Lists and maps hand Python
// independent copies. GUI thread only (Python runs there).
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "type/VornCallback.h"
#include "type/VornStatusTally.h"

namespace plugin {
namespace integration {

class VornCallbackDecorators : public QObject {
    Q_OBJECT
public slots:
    /// A default record (empty texts, zeros, null times); Python owns it.
    type::VornCallback* new_VornCallback();
    /// Frees a record Python owned; null is ignored.
    void delete_VornCallback(type::VornCallback* record);
    /// The callback's ready text.
    QString ready(const type::VornCallback* r) const;
    /// The callback's trigger expression.
    QString triggers(const type::VornCallback* r) const;
    /// The callback's code.
    QString code(const type::VornCallback* r) const;
    /// The callback's language name.
    QString languageString(const type::VornCallback* r) const;
    /// The callback's id (the one its list shows).
    int id(const type::VornCallback* r) const;
    /// The callback's farm record's count value.
    int count(const type::VornCallback* r) const;
};

}  // namespace integration
}  // namespace plugin
