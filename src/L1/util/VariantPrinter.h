#pragma once
// Turns any QVariant (lists, string lists and maps nested in any way) into
// indented lines of text, for debugging.

#include <QStringList>
#include <QVariant>

namespace util {

/// The lines of `value` at indentation level `indent` (two spaces a level,
/// none for a negative level). A map's braces sit one level to the left of
/// its keys; a short value (a scalar, or a list's opening bracket) is drawn
/// up onto its key's line.
QStringList buildPrintable(const QVariant& value, int indent);

/// Writes each line of buildPrintable(value, indent) as one debug message
/// (category "default", no source position), unquoted.
void printVariant(const QVariant& value, int indent);

}  // namespace util
