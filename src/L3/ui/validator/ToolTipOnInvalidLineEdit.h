#pragma once

#include <QLineEdit>

/// A line edit that, while its text is not acceptable to its validator,
/// shows the validator's explanation as a tool tip at every key release.
class ToolTipOnInvalidLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ToolTipOnInvalidLineEdit(QWidget* parent);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
};
