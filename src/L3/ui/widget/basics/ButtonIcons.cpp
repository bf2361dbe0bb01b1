#include "ui/widget/basics/ButtonIcons.h"

#include <QApplication>
#include <QBitmap>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QToolButton>

namespace ui {
namespace widget {
namespace support {

namespace {

std::function<int()>& sizeSource() {
    static std::function<int()> source;
    return source;
}

QPixmap tinted(const QString& iconName, const QSize& size, const QColor& colour) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QPixmap shape(QStringLiteral(":/resources/icons/%1").arg(iconName));
    if (!shape.isNull()) {
        painter.drawPixmap(pixmap.rect(),
                           shape.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), colour);
        return pixmap;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const int edge = qMin(size.width(), size.height());
    const int stroke = qMax(2, edge / 5);
    const QRect bar((size.width() - edge) / 2, (size.height() - stroke) / 2, edge, stroke);
    painter.fillRect(bar, colour);
    if (iconName.startsWith(QLatin1String("add"))) {
        painter.fillRect(
            QRect((size.width() - stroke) / 2, (size.height() - edge) / 2, stroke, edge), colour);
    }
    return pixmap;
}

}  // namespace

int standardButtonSize() {
    return sizeSource() ? sizeSource()() : 22;
}

void setStandardButtonSizeSource(std::function<int()> source) {
    sizeSource() = std::move(source);
}

void decorateAddRemoveButton(QToolButton* button, const QString& iconName) {
    decorateAddRemoveButton(button, iconName,
                            QApplication::palette().color(QPalette::Current, QPalette::WindowText));
}

void decorateAddRemoveButton(QToolButton* button, const QString& iconName, const QColor& colour) {
    const int edge = standardButtonSize();
    const QSize iconSize(qMax(4, edge - 8), qMax(4, edge - 8));
    const QColor inverted(255 - colour.red(), 255 - colour.green(), 255 - colour.blue());
    QIcon icon;
    icon.addPixmap(tinted(iconName, iconSize, colour), QIcon::Normal);
    icon.addPixmap(tinted(iconName, iconSize, inverted), QIcon::Disabled);
    button->setIcon(icon);
    button->setIconSize(iconSize);
    button->setFixedSize(edge, edge);
    // A theme's padding for tool buttons leaves no room for the icon of a
    // square button of this size.
    button->setStyleSheet(QStringLiteral("padding: 0px;"));
}

}  // namespace support
}  // namespace widget
}  // namespace ui
