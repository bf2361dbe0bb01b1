#pragma once
// A checkable tool button whose background follows the theme's background
// colour and brightens while the button is checked (and enabled). The list
// docks use it for their status filter buttons and the own-jobs button.

#include <QPixmap>
#include <QToolButton>

namespace ui {
namespace widget {

class LightToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit LightToolButton(QWidget* parent = nullptr);

    void setShowLight(bool show);
    bool showLight() const { return showLight_; }

    /// The background colour the next paint uses.
    QColor currentBackground() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap lightOn_;
    QPixmap lightOff_;
    bool showLight_ = false;
};

}  // namespace widget
}  // namespace ui
