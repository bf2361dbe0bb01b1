#pragma once
// The examples of a guide in docs/: each ```python block whose first line
// is "# <path>.py", by that path, as the guide shows it. Tests load them as
// they stand, so that an example that no longer works fails its test.
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QString>

namespace vntest {

inline QMap<QString, QString> documentedExamples(const QString& guidePath) {
    QFile file(guidePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QString text = QString::fromUtf8(file.readAll());
    QMap<QString, QString> examples;
    static const QRegularExpression block(QStringLiteral("```python\\n# ([\\w/]+\\.py)\\n(.*?)```"),
                                          QRegularExpression::DotMatchesEverythingOption);
    for (auto it = block.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        examples.insert(match.captured(1),
                        QStringLiteral("# %1\n%2").arg(match.captured(1), match.captured(2)));
    }
    return examples;
}

}  // namespace vntest
