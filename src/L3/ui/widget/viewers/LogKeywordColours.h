#pragma once

class QTextBlock;

namespace ui {
namespace widget {

/// Colours the upper-case log keywords of one block of the log viewer's
/// document, case-sensitively, wherever they occur: WARNINGS and WARNING
/// yellow; SUMMARY, INFO and COMMAND green; ERRORS and ERROR red. The
/// colours go into the document's character formats, so only the blocks
/// that are coloured cost anything (a syntax highlighter would give every
/// block of a half-million-line log a layout of its own).
void colourLogKeywords(const QTextBlock& block);

}  // namespace widget
}  // namespace ui
