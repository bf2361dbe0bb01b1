/*
 * Converts between Qt strings and Python literals. Writing is done here by escaping characters;
 * reading is left to Python's own ast.literal_eval, so that its escape rules need not be repeated
 * in C++. The reading functions need a running interpreter and a context object, in which they
 * place temporary variables, and they set their output only on success. After a failed evaluation,
 * lastPythonErrorText gives the interpreter's message.
 */
#include "plugin/PythonLiteral.h"

#include "python/PythonQt.h"

namespace plugin {

// The result is one line in single quotes, whatever the text holds: it's becomes 'it\'s', and an
// empty text becomes ''. Double quotes need no escape and pass unchanged.
QString pythonStringLiteral(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '\\':
                out += QLatin1String("\\\\");
                break;
            case '\'':
                out += QLatin1String("\\'");
                break;
            case '\n':
                out += QLatin1String("\\n");
                break;
            case '\r':
                out += QLatin1String("\\r");
                break;
            case '\t':
                out += QLatin1String("\\t");
                break;
            default:
                if (c.unicode() < 0x20 || c.unicode() == 0x7f ||
                    c.category() == QChar::Separator_Line ||
                    c.category() == QChar::Separator_Paragraph) {
                    out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                } else {
                    out += c;
                }
        }
    }
    out += QLatin1Char('\'');
    return out;
}

// The pairs keep their order, and a repeated key is written each time; Python then takes the last
// one. The pair (a, 1) gives {'a': '1'}, with the value as a string, and no pairs give {}.
QString pythonDictLiteral(const QList<QPair<QString, QString>>& pairs) {
    QStringList entries;
    for (const auto& pair : pairs) {
        entries.append(pythonStringLiteral(pair.first) + QStringLiteral(": ") +
                       pythonStringLiteral(pair.second));
    }
    return QStringLiteral("{%1}").arg(entries.join(QStringLiteral(", ")));
}

// Decodes what stands between the quotes of a Python string literal; quote is the full delimiter,
// one character or three. On false, decoded is unchanged.
bool decodeStringLiteralBody(PythonQtObjectPtr context, const QString& body, const QString& quote,
                             QString& decoded) {
    PythonQt* python = PythonQt::self();
    if (!python || context.isNull()) {
        return false;
    }
    // Handed over as variables, not pasted into the script, so the body needs no escaping for the
    // script's own quotes. They are removed after the evaluation, whether it failed or not.
    context.addVariable(QStringLiteral("_vn_literal_body"), body);
    context.addVariable(QStringLiteral("_vn_literal_quote"), quote);
    const QVariant result = context.evalScript(
        QStringLiteral("__import__('ast').literal_eval(_vn_literal_quote + _vn_literal_body + "
                       "_vn_literal_quote)"),
        Py_eval_input);
    // Read right after the evaluation, before further calls into the interpreter could change it.
    const bool failed = python->hadError();
    context.removeVariable(QStringLiteral("_vn_literal_body"));
    context.removeVariable(QStringLiteral("_vn_literal_quote"));
    // An evaluation without error is not enough: with a single quote as delimiter, the body a', 'b
    // reads as a tuple of two strings, which is refused here.
    if (failed || result.userType() != QMetaType::QString) {
        return false;
    }
    decoded = result.toString();
    return true;
}

namespace {

/// Whether Python would read the body between the quotes as exactly the
/// body: no escape, no line ending it would translate, no quote that ends
/// the literal.
bool readsAsItself(const QString& body, const QString& quote) {
    if (body.contains(QLatin1Char('\\')) || body.contains(QLatin1Char('\r'))) {
        return false;
    }
    // A one-character delimiter cannot span lines, so a newline sends the body to the parser,
    // which reports the error.
    if (quote.size() == 1) {
        return !body.contains(quote) && !body.contains(QLatin1Char('\n'));
    }
    // Triple quotes may hold newlines. A body ending in the quote character would run into the
    // closing three and end the literal one character early, so it does not count as plain.
    return !body.contains(quote) && !body.endsWith(quote.at(0));
}

}  // namespace

// Decodes many bodies with at most one evaluation, and with none if all are plain. quotes runs
// parallel to bodies. One bad literal fails the whole batch and leaves decoded unchanged.
bool decodeStringLiteralBodies(PythonQtObjectPtr context, const QStringList& bodies,
                               const QStringList& quotes, QStringList& decoded) {
    PythonQt* python = PythonQt::self();
    if (!python || context.isNull() || bodies.size() != quotes.size()) {
        return false;
    }
    // Only the texts that hold something Python would read differently go
    // to its parser; the others read as themselves.
    QStringList out = bodies;
    QStringList hard;
    QStringList hardQuotes;
    // The position in bodies of each entry of hard. If only the second of three bodies has an
    // escape, where is [1] and the single value returned replaces out[1].
    QList<int> where;
    for (int i = 0; i < bodies.size(); ++i) {
        if (!readsAsItself(bodies.at(i), quotes.at(i))) {
            hard.append(bodies.at(i));
            hardQuotes.append(quotes.at(i));
            where.append(i);
        }
    }
    if (!hard.isEmpty()) {
        context.addVariable(QStringLiteral("_vn_literal_bodies"), hard);
        context.addVariable(QStringLiteral("_vn_literal_quotes"), hardQuotes);
        const QVariant result = context.evalScript(
            QStringLiteral("[__import__('ast').literal_eval(q + b + q) for b, q in "
                           "zip(_vn_literal_bodies, _vn_literal_quotes)]"),
            Py_eval_input);
        const bool failed = python->hadError();
        context.removeVariable(QStringLiteral("_vn_literal_bodies"));
        context.removeVariable(QStringLiteral("_vn_literal_quotes"));
        // The results are matched by position, so their number has to equal that of the texts
        // sent; each one is then checked to be a string.
        if (failed || result.userType() != QMetaType::QVariantList ||
            result.toList().size() != hard.size()) {
            return false;
        }
        const QVariantList values = result.toList();
        for (int k = 0; k < values.size(); ++k) {
            if (values.at(k).userType() != QMetaType::QString) {
                return false;
            }
            out[where.at(k)] = values.at(k).toString();
        }
    }
    decoded = out;
    return true;
}

// Formats the interpreter's last error as "type: text", or as the text alone if it has no type.
// Without an interpreter the result is empty.
QString lastPythonErrorText() {
    PythonQt* python = PythonQt::self();
    if (!python) {
        return QString();
    }
    const PythonQtError error = python->lastError();
    return error.type.isEmpty() ? error.text : QStringLiteral("%1: %2").arg(error.type, error.text);
}

}  // namespace plugin
