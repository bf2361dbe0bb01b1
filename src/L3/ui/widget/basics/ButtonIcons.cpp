#include "ui/widget/basics/ButtonIcons.h"

#include <QApplication>
#include <QMainWindow>
#include <QPalette>
#include <QToolButton>

#include "bridge/WindowRegistry.h"
#include "image/IconUtil.h"

namespace ui {
namespace widget {
namespace support {

namespace {

std::function<int()>& sizeSource() {
    static std::function<int()> source;
    return source;
}

}  // namespace

int standardButtonSize() {
    return sizeSource() ? sizeSource()() : 22;
}

void setStandardButtonSizeSource(std::function<int()> source) {
    sizeSource() = std::move(source);
}

QColor windowTextColour() {
    const QWidget* window = bridge::mainWindow();
    return (window != nullptr ? window->palette() : QApplication::palette())
        .color(QPalette::Current, QPalette::WindowText);
}

void decorateAddRemoveButton(QToolButton* button, const QString& iconName) {
    decorateAddRemoveButton(button, iconName, windowTextColour());
}

void decorateAddRemoveButton(QToolButton* button, const QString& iconName, const QColor& colour) {
    const int edge = standardButtonSize();
    image::buildButtonIcon(button, iconName, QSize(edge, edge), QSize(edge - 8, edge - 8), colour,
                           colour);
    // The shipped themes pad tool buttons by 4 x 10 pixels: in a square of
    // this size that leaves the icon no room, and the button shows blank.
    button->setStyleSheet(QStringLiteral("padding: 0px;"));
}

}  // namespace support
}  // namespace widget
}  // namespace ui
