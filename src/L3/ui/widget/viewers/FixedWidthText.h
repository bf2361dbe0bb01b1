#pragma once

#include <QString>
#include <QWidget>

class QPlainTextEdit;
class QTextDocument;

namespace ui {
namespace widget {

/// One read-only text in the program's fixed-width font, always opened at
/// its first line (the job's callbacks, the history).
class FixedWidthText : public QWidget {
    Q_OBJECT
public:
    explicit FixedWidthText(QWidget* parent = nullptr);
    ~FixedWidthText() override;

    void clear();
    QPlainTextEdit* textView() const { return textView_; }

public slots:
    void setText(const QString& text);

private:
    QTextDocument* document_ = nullptr;
    QPlainTextEdit* textView_ = nullptr;
};

}  // namespace widget
}  // namespace ui
