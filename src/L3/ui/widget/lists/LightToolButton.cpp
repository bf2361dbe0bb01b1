#include "ui/widget/lists/LightToolButton.h"

#include "ui/ThemeManager.h"

namespace ui {
namespace widget {

namespace {
QPixmap lamp(const QString& path) {
    QPixmap p(path);
    return p.isNull() ? p : p.scaledToWidth(11, Qt::SmoothTransformation);
}
}  // namespace

LightToolButton::LightToolButton(QWidget* parent)
    : QToolButton(parent),
      lightOn_(lamp(QStringLiteral(":/resources/images/lightGreen.png"))),
      lightOff_(lamp(QStringLiteral(":/resources/images/lightOff.png"))) {
    setCheckable(true);
}

void LightToolButton::setShowLight(bool show) {
    showLight_ = show;
    update();
}

QColor LightToolButton::currentBackground() const {
    // Read at every paint: a theme change shows on the next one.
    const QColor base = ThemeManager::backgroundColor();
    return isEnabled() && isChecked() ? base.lighter(150) : base;
}

void LightToolButton::paintEvent(QPaintEvent* event) {
    const QString sheet = QStringLiteral("border: 0 solid black; padding: 0; background-color: %1;")
                              .arg(currentBackground().name(QColor::HexRgb));
    // Setting an equal sheet again would restyle and repaint for nothing.
    if (styleSheet() != sheet) {
        setStyleSheet(sheet);
    }
    QToolButton::paintEvent(event);
}

}  // namespace widget
}  // namespace ui
