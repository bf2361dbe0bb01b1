#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace ui {
namespace widget {

/// A log as the log viewer holds it: the whole text once, and where each of
/// its lines starts. Held as a list of lines, each line was a string of its
/// own (a header, an allocation and a place in the list): a 19 MB log of 2
/// million short lines took about 130 MB that way in the viewer, and the
/// text it came from beside it. Here a line costs its characters and four
/// bytes, and the text is the one the log cache holds, not a copy.
///
///   const LogLines lines(text);             // split at its line feeds
///   for (int i = 0; i < lines.size(); ++i)
///       use(lines.line(i));                 // no copy of the characters
///
/// Copies share the text and the starts (the viewer's workers read a copy
/// while the viewer takes a newer text).
class LogLines {
public:
    LogLines() = default;
    /// The lines of `text` split at its line feeds, empty ones kept; an
    /// empty text has no lines.
    explicit LogLines(QString text);
    /// The lines of the list, one per entry whatever it holds (an entry with
    /// a line feed in it stays one line).
    static LogLines fromList(const QStringList& lines);
    /// The lines of `text` when it is `before` grown at its end: the lines
    /// before `before`'s last are taken over without being looked for
    /// again, and `firstChanged` is the first line that may differ (the
    /// last of `before`, which may have been written on); -1 and a fresh
    /// split when `text` does not start with them.
    static LogLines grown(const LogLines& before, QString text, int& firstChanged);
    /// The same for lines made already (of a list): `after` itself, with
    /// `firstChanged` as above.
    static LogLines grown(const LogLines& before, LogLines after, int& firstChanged);

    /// Whether both hold the same text and lines (one copied from the other).
    bool isSameAs(const LogLines& other) const {
        return text_.isSharedWith(other.text_) && starts_.size() == other.starts_.size();
    }
    int size() const { return int(starts_.size()); }
    bool isEmpty() const { return starts_.isEmpty(); }
    /// Line `index` without its line feed, over the text's own characters:
    /// valid while this or a copy of it lives (deep-copy what outlives it).
    QString line(int index) const {
        return QString::fromRawData(text_.constData() + starts_[index], lengthOf(index));
    }
    int lengthOf(int index) const {
        const int end = index + 1 < starts_.size() ? starts_[index + 1] - 1 : int(text_.size());
        return end - starts_[index];
    }
    /// The lines as one text, joined by line feeds.
    const QString& text() const { return text_; }
    /// The bytes it holds of its own (the text counted once, shared or not).
    qint64 bytes() const;

private:
    /// Records the starts of the lines after the line feeds from `from` on.
    void findStarts(int from);

    QString text_;
    QVector<int> starts_;
};

}  // namespace widget
}  // namespace ui
