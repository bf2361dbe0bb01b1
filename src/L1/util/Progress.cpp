/*
 * Reports progress through a signal, then handles pending events before returning to the caller.
 */
#include "util/Progress.h"

#include <QCoreApplication>

namespace util {

Progress::Progress(QObject* parent) : QObject(parent) {}

void Progress::update(type::float32 percentComplete, const QString& text) const {
    emit updated(percentComplete, text);
    QCoreApplication::processEvents();
}

}  // namespace util
