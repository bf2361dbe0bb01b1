#pragma once

#include <QVariant>

#include "bridge/Widget.h"

class QLabel;

namespace ui {
namespace widget {

/// A fixed text in a form row.
class LabelWidget : public Widget {
    Q_OBJECT
public:
    LabelWidget(const QString& text, QWidget* parent);
    ~LabelWidget() override;

    QVariant value() const;
    void setText(const QString& text);
    QString text() const;

private:
    QLabel* label_;
};

}  // namespace widget
}  // namespace ui
