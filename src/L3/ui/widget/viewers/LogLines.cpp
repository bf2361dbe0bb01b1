#include "ui/widget/viewers/LogLines.h"

#include <QStringView>
#include <algorithm>
#include <utility>

namespace ui {
namespace widget {

LogLines::LogLines(QString text) : text_(std::move(text)) {
    if (!text_.isEmpty()) {
        // Counted first: grown as found, the starts took up to twice
        // their room.
        starts_.reserve(int(text_.count(QLatin1Char('\n'))) + 1);
        starts_.append(0);
        findStarts(0);
    }
}

LogLines LogLines::fromList(const QStringList& lines) {
    LogLines made;
    if (lines.isEmpty()) {
        return made;
    }
    made.text_ = lines.join(QLatin1Char('\n'));
    made.starts_.reserve(lines.size());
    int at = 0;
    for (const QString& line : lines) {
        made.starts_.append(at);
        at += int(line.size()) + 1;
    }
    return made;
}

LogLines LogLines::grown(const LogLines& before, QString text, int& firstChanged) {
    firstChanged = -1;
    if (before.isEmpty() || text.size() < before.text_.size()) {
        return LogLines(std::move(text));
    }
    // What comes before the last line is the same: the text only grew there.
    const int kept = before.starts_.last();
    const bool same =
        text.isSharedWith(before.text_) ||
        QStringView(text.constData(), kept) == QStringView(before.text_.constData(), kept);
    if (!same) {
        return LogLines(std::move(text));
    }
    LogLines made;
    made.text_ = std::move(text);
    // Room for exactly the starts: a copy grown as they are found took up
    // to twice theirs at every refresh.
    made.starts_.reserve(before.size() +
                         int(QStringView(made.text_).mid(kept).count(QLatin1Char('\n'))));
    made.starts_.append(before.starts_);
    made.findStarts(kept);
    firstChanged = before.size() - 1;
    return made;
}

LogLines LogLines::grown(const LogLines& before, LogLines after, int& firstChanged) {
    firstChanged = -1;
    const int kept = before.isEmpty() ? 0 : before.starts_.last();
    if (before.isEmpty() || after.size() < before.size() || after.text_.size() < kept ||
        !std::equal(before.starts_.constBegin(), before.starts_.constEnd() - 1,
                    after.starts_.constBegin()) ||
        QStringView(after.text_.constData(), kept) != QStringView(before.text_.constData(), kept)) {
        return after;
    }
    firstChanged = before.size() - 1;
    return after;
}

void LogLines::findStarts(int from) {
    for (int at = int(text_.indexOf(QLatin1Char('\n'), from)); at >= 0;
         at = int(text_.indexOf(QLatin1Char('\n'), at + 1))) {
        starts_.append(at + 1);
    }
}

qint64 LogLines::bytes() const {
    return qint64(text_.capacity()) * qint64(sizeof(QChar)) +
           qint64(starts_.capacity()) * qint64(sizeof(int));
}

}  // namespace widget
}  // namespace ui
