#pragma once

#include <QRegExp>
#include <QString>
#include <QVector>

namespace ui {
namespace widget {

/// A quick first look at a log line that turns down, in a pass over its
/// characters, the lines that cannot contain a piece of literal text, so
/// that the exact (and much slower) test runs only on the few that may:
///
///   const LogLineMatcher matcher(filter, Qt::CaseInsensitive);
///   if (matcher.mayContain(line) && line.contains(filter, Qt::CaseInsensitive)) ...
///
/// Without regard to case, each character of the text stands for every
/// character that one of Qt's comparisons may take as equal to it (the
/// same lower, upper, title or folded case), so a line turned down contains
/// the text under none of them: QString::contains and QRegExp agree.
/// A text with characters outside the basic plane, an empty text and a
/// regular expression that is not a plain text let every line through.
class LogLineMatcher {
public:
    /// Lets every line through.
    LogLineMatcher() = default;
    LogLineMatcher(const QString& text, Qt::CaseSensitivity sensitivity);
    /// The matcher of the text a regular expression stands for when it is
    /// plain text (no character with a meaning of its own); otherwise one
    /// that lets every line through.
    static LogLineMatcher forRegExp(const QRegExp& regex);

    /// False only when `line` cannot contain the text.
    bool mayContain(const QString& line) const;
    /// Whether every line gets through (nothing to look for).
    bool letsEverythingThrough() const { return units_.isEmpty(); }

private:
    /// The characters taken as equal to the text's character at each place.
    QVector<QVector<ushort>> units_;
    /// The place of the two characters looked for first (the rarest pair),
    /// and how they are looked for eight at a time: equal to `value` once
    /// `mask` is set in them, or to one of the extras (-1 extras: too many
    /// characters for that).
    struct Probe {
        ushort mask = 0;
        ushort value = 0;
        ushort extras[3] = {};
        int extraCount = -1;
    };
    static Probe probeOf(const QVector<ushort>& units);
    int anchor_ = 0;
    Probe probes_[2];
};

}  // namespace widget
}  // namespace ui
