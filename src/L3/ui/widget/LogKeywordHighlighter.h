#pragma once

#include <QSyntaxHighlighter>

namespace ui {
namespace widget {

/// Colours the upper-case log keywords of the log viewer, case-sensitively,
/// wherever they occur: WARNINGS and WARNING yellow; SUMMARY, INFO and
/// COMMAND green; ERRORS and ERROR red.
class LogKeywordHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit LogKeywordHighlighter(QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;
};

}  // namespace widget
}  // namespace ui
