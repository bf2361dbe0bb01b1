#pragma once

#include <QString>
#include <QStringList>

namespace util {
namespace pack {

// The quoting shared by the list-like text forms.
//
// A quote character inside a quoted text is written twice. Texts without
// quote characters therefore keep exactly the plain form ("abc" stays
// "abc"), and backslashes are never special, so stored paths read back as
// they are.
class ConverterText {
public:
    // `text` in double quotes, with its double quotes doubled.
    static QString quote(const QString& text);

    // Every double-quoted run of `text`, scanning from the start: a run goes
    // from a double quote to the next double quote that is not doubled; a
    // doubled quote inside stands for one quote. Everything outside the
    // runs is ignored, and so is a quote left open at the end.
    static QStringList quotedRuns(const QString& text);
};

}  // namespace pack
}  // namespace util
