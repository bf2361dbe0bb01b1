/*
 * Wraps texts in double quotes and pulls them out again, with the doubled quote as the only
 * escape.
 */
#include "util/pack/ConverterText.h"

namespace util {
namespace pack {

QString ConverterText::quote(const QString& text) {
    QString result;
    result.reserve(text.size() + 2);
    result += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            // The extra quote goes in before the character itself, so a"b becomes "a""b".
            result += QLatin1Char('"');
        }
        result += c;
    }
    result += QLatin1Char('"');
    return result;
}

QStringList ConverterText::quotedRuns(const QString& text) {
    QStringList runs;
    const int size = text.size();
    int i = 0;
    while (i < size) {
        if (text.at(i) != QLatin1Char('"')) {
            ++i;
            continue;
        }
        QString run;
        ++i;
        bool closed = false;
        while (i < size) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('"')) {
                // The bounds test lets a quote in the last position close the run; in "a""b" the
                // middle pair adds one quote and the run goes on, giving a"b.
                if (i + 1 < size && text.at(i + 1) == QLatin1Char('"')) {
                    run += c;
                    i += 2;
                    continue;
                }
                ++i;
                closed = true;
                break;
            }
            run += c;
            ++i;
        }
        if (closed) {
            runs.append(run);
        }
    }
    return runs;
}

}  // namespace pack
}  // namespace util
