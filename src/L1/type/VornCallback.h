#pragma once

#include <QDataStream>
#include <QMetaType>
#include <QString>

namespace type {

// One callback of a job.
struct VornCallback {
    QString ready;
    QString triggers;
    QString code;
    QString languageString;
    int id = 0;
    int count = 0;
};

// Change-feed form: ready, triggers, code, languageString, id, count.
QDataStream& operator<<(QDataStream& out, const VornCallback& callback);
QDataStream& operator>>(QDataStream& in, VornCallback& callback);

}  // namespace type

Q_DECLARE_METATYPE(type::VornCallback)
