#pragma once
// Values on their way into Python text: every value becomes a literal that
// yields exactly that value, so no value ends its literal early or adds
// code; and texts that are to be read as the body of a Python string
// literal are decoded by Python's parser of literals (ast.literal_eval),
// handed over as data. GUI thread only (the decoding runs the interpreter).
#include <QString>
#include <QStringList>
#include <QVariant>

#include "python/PythonQtObjectPtr.h"

namespace plugin {

/// A single-quoted Python string literal of the text.
QString pythonStringLiteral(const QString& text);
/// A Python dictionary literal of the pairs, keys and values as string literals.
QString pythonDictLiteral(const QList<QPair<QString, QString>>& pairs);

/// Decodes `body` as Python decodes a string literal of that body between
/// the quotes; false (and the interpreter's error noted) when it cannot.
bool decodeStringLiteralBody(PythonQtObjectPtr context, const QString& body, const QString& quote,
                             QString& decoded);

/// decodeStringLiteralBody for many texts in one go (each with its own
/// quote); false, and `decoded` untouched, when any of them cannot be read.
bool decodeStringLiteralBodies(PythonQtObjectPtr context, const QStringList& bodies,
                               const QStringList& quotes, QStringList& decoded);

/// The text of the last Python error of this thread ("Type: text").
QString lastPythonErrorText();

}  // namespace plugin
