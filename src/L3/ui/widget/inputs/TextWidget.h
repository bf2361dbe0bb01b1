#pragma once

#include "bridge/Widget.h"

namespace ui {
namespace widget {

class EditTextWidget;

/// Several lines of plain text. A value arriving with escaped line breaks
/// (backslash and n) is shown on several lines.
class TextWidget : public Widget {
    Q_OBJECT
public:
    TextWidget(QWidget* parent, bool emitOnEveryChange);
    ~TextWidget() override;

    void setPlainText(const QString& text);
    QString toPlainText() const;
    EditTextWidget* textEdit() const { return textEdit_; }

signals:
    void textChanged();

private:
    EditTextWidget* textEdit_;
};

}  // namespace widget
}  // namespace ui
