/*
 * Declares a one-line text input that keeps its text in a child QLineEdit and repeats that child's
 * signals as its own.
 */
#pragma once

#include "bridge/Widget.h"

class QLineEdit;

namespace ui {
namespace widget {

/// One line of text.
class StringWidget : public Widget {
    Q_OBJECT
public:
    explicit StringWidget(QWidget* parent);
    ~StringWidget() override;

    QString text() const;
    void setText(const QString& text);
    QLineEdit* lineEdit() const { return lineEdit_; }

signals:
    void textChanged(const QString& text);
    void editingFinished();

private:
    // Owned by this widget as its Qt parent.
    QLineEdit* lineEdit_;
};

}  // namespace widget
}  // namespace ui
