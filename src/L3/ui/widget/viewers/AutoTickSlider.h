#pragma once

#include <QSlider>

namespace ui {
namespace widget {

/// A slider that shows its tick marks (both sides) only while there is
/// room for them: when twice its maximum is less than its width in pixels.
class AutoTickSlider : public QSlider {
    Q_OBJECT
public:
    explicit AutoTickSlider(QWidget* parent = nullptr);
    ~AutoTickSlider() override;

    void adjustTicks();

protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace widget
}  // namespace ui
