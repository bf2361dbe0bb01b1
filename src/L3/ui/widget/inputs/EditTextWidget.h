#pragma once

#include <QTextEdit>

namespace ui {
namespace widget {

/// The text widget's editor: says when it loses the focus.
class EditTextWidget : public QTextEdit {
    Q_OBJECT
public:
    explicit EditTextWidget(QWidget* parent);

signals:
    void finishedEditing();

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace widget
}  // namespace ui
