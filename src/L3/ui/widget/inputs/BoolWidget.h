#pragma once

#include <QVariant>

#include "bridge/Widget.h"

class QCheckBox;

namespace ui {
namespace widget {

/// A check box; with the bool map on, its value is one of two texts.
class BoolWidget : public Widget {
    Q_OBJECT
public:
    explicit BoolWidget(QWidget* parent);
    ~BoolWidget() override;

    bool isChecked() const;
    void setText(const QString& text);
    QString text() const;
    void setUseBoolMap(bool use);
    bool useBoolMap() const { return useBoolMap_; }
    void setBoolMapStrings(const QString& trueText, const QString& falseText);
    const QString& trueText() const { return trueText_; }
    const QString& falseText() const { return falseText_; }
    QVariant value() const;
    QCheckBox* checkBox() const { return check_; }

public slots:
    void setChecked(bool checked);

signals:
    void valueChanged(bool value);

private:
    QCheckBox* check_;
    QString trueText_;
    QString falseText_;
    bool useBoolMap_ = false;
};

}  // namespace widget
}  // namespace ui
