#pragma once
// The look of the Python editor of panel plug-ins: its colour design and
// the ordered rules that colour Python source (keywords, builtins, Qt and
// farm names, operators, strings, numbers, comments). Every call builds new
// values; the editor copies them.
#include <QList>

#include "QCodeEditorDesign.h"
#include "QSyntaxRule.h"

namespace ui {
namespace util {

/// White text on black, the line-number column white on black.
QCodeEditorDesign design();

/// The 13 colouring rules, in the order the editor applies them (a later
/// rule's colour wins where two match).
QList<QSyntaxRule> highlightRules();

/// The word lists of the rules, for the rules and their tests.
const QStringList& pythonKeywords();
const QStringList& pythonBuiltins();
const QStringList& qtAndFarmNames();

}  // namespace util
}  // namespace ui
