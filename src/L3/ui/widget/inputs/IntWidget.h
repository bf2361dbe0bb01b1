/*
 * A number field built round one spin box: callers set its range and value, and it announces
 * changes through valueChanged.
 */
#pragma once

#include "bridge/Widget.h"
#include "ui/widget/inputs/NumberTypes.h"

class QSpinBox;

namespace ui {
namespace widget {

/// A whole number in a spin box.
class IntWidget : public Widget {
    Q_OBJECT
public:
    explicit IntWidget(QWidget* parent);
    ~IntWidget() override;

    int minimum() const;
    int maximum() const;
    int value() const;
    void setMinimum(int minimum);
    void setMaximum(int maximum);
    void setRange(int minimum, int maximum);
    QSpinBox* spinBox() const { return spin_; }

public slots:
    void setValue(int value);

signals:
    // type::int32 is another name for int, so a connection made with member pointers sees a plain
    // int here.
    void valueChanged(type::int32 value);

private:
    QSpinBox* spin_;
};

}  // namespace widget
}  // namespace ui
