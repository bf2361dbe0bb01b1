#pragma once
// The rows of a properties table: one name and value pair (with a colour its
// producers leave invalid), and a titled section of them in display order.

#include <QColor>
#include <QList>
#include <QString>

namespace ui {
namespace widget {

struct Property {
    QString name;
    QString value;
    QColor colour;
};

struct PropertySection {
    QString title;
    QList<Property> properties;
};

}  // namespace widget
}  // namespace ui
