#pragma once

#include <QString>
#include <QVariant>

namespace model {
namespace util {

// A cell value as the filters read it: a date-time as
// "yyyy/MM/dd hh:mm:ss ap", any other value as its QVariant text.
QString toString(const QVariant& value);

// Any value as its QVariant text.
QString plainText(const QVariant& value);

}  // namespace util
}  // namespace model
