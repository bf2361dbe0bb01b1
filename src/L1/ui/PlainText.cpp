#include "ui/PlainText.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>

#include "util/DisplayText.h"

namespace ui {

QString asWritten(const QString& text) {
    if (!Qt::mightBeRichText(text)) {
        return text;
    }
    // pre-wrap keeps blanks and line breaks as a plain label shows them and
    // still wraps a long line.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(text.toHtmlEscaped());
}

QString asMenuText(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('&'), QStringLiteral("&&"));
    out.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return out;
}

QString escapedForRichText(const QString& text) {
    // Rich text folds runs of blanks: each blank after a blank or at a
    // line's start is a fixed one, so the text keeps its spacing and a
    // plain word stays as it is.
    QString out;
    out.reserve(text.size() + text.size() / 8);
    QChar previous = QLatin1Char('\n');
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            out += QStringLiteral("<br>");
        } else if (c == QLatin1Char(' ') &&
                   (previous == QLatin1Char(' ') || previous == QLatin1Char('\n'))) {
            out += QStringLiteral("&nbsp;");
        } else if (c == QLatin1Char('<')) {
            out += QStringLiteral("&lt;");
        } else if (c == QLatin1Char('>')) {
            out += QStringLiteral("&gt;");
        } else if (c == QLatin1Char('&')) {
            out += QStringLiteral("&amp;");
        } else if (c == QLatin1Char('"')) {
            out += QStringLiteral("&quot;");
        } else {
            out += c;
        }
        previous = c;
    }
    return out;
}

void setPlainTexts(QMessageBox& box, const QString& text, const QString& informative,
                   const QString& details) {
    // A question lists the selection's names, which the farm may make a
    // megabyte long: a wrapped label lays its text out whole, and the box
    // held the window for minutes before it showed.
    const QString shownText = boundedLines(text);
    const QString shownInformative = boundedLines(informative);
    box.setTextFormat(Qt::PlainText);
    box.setText(shownText);
    box.setInformativeText(shownInformative);
    box.setDetailedText(boundedLines(details, kShownDetailLineChars));
    // The informative text's label is made by the box on first use and
    // guesses its format: it is found by its text.
    for (QLabel* label : box.findChildren<QLabel*>()) {
        const QString shown = label->text();
        if (shown.isEmpty() || (shown != shownText && shown != shownInformative)) {
            continue;
        }
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
}

QMessageBox::StandardButton showPlainMessage(QWidget* parent, QMessageBox::Icon icon,
                                             const QString& title, const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, QString(), buttons, parent);
    setPlainTexts(box, text);
    if (defaultButton != QMessageBox::NoButton) {
        box.setDefaultButton(defaultButton);
    }
    if (box.exec() == -1) {
        return QMessageBox::Cancel;
    }
    return box.standardButton(box.clickedButton());
}

void setPlainLabelText(QLabel& label, const QString& text) {
    label.setTextFormat(Qt::PlainText);
    label.setText(text);
}

namespace {

// Keeps a fitted label's text cut to the label's width as that changes.
class LabelFitter : public QObject {
public:
    LabelFitter(QLabel& label, const QString& text, int maxWidth, int maxLines)
        : QObject(&label), label_(label) {
        setObjectName(QStringLiteral("vnLabelFitter"));
        take(text, maxWidth, maxLines);
        label.installEventFilter(this);
    }
    void take(const QString& text, int maxWidth, int maxLines) {
        text_ = text;
        maxWidth_ = maxWidth;
        maxLines_ = maxLines;
        fittedTo_ = -1;
        fit();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == &label_ &&
            (type == QEvent::Resize || type == QEvent::Show || type == QEvent::FontChange)) {
            fit();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void fit() {
        // Until the label is laid out its width is a made-up one.
        const int room = label_.isVisible() ? std::min(maxWidth_, label_.width()) : maxWidth_;
        if (fitting_ || room == fittedTo_) {
            return;
        }
        fitting_ = true;
        setBoundedPlainLabelText(label_, text_, room, maxLines_);
        fitting_ = false;
        fittedTo_ = room;
    }

    QLabel& label_;
    QString text_;
    int maxWidth_ = 0;
    int maxLines_ = 0;
    int fittedTo_ = -1;
    bool fitting_ = false;
};

}  // namespace

void setFittedPlainLabelText(QLabel& label, const QString& text, int maxWidth, int maxLines) {
    // However long the text, the label lets its layout make it as narrow as
    // the room there is.
    label.setMinimumWidth(1);
    auto* fitter =
        label.findChild<LabelFitter*>(QStringLiteral("vnLabelFitter"), Qt::FindDirectChildrenOnly);
    if (fitter == nullptr) {
        new LabelFitter(label, text, maxWidth, maxLines);
    } else {
        fitter->take(text, maxWidth, maxLines);
    }
}

void setBoundedPlainLabelText(QLabel& label, const QString& text, int maxWidth, int maxLines) {
    const QFontMetrics metrics(label.font());
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList shown;
    bool cut = false;
    for (const QString& line : lines) {
        if (shown.size() == qMax(1, maxLines)) {
            shown.last() = metrics.elidedText(shown.last() + QStringLiteral(" \u2026"),
                                              Qt::ElideLeft, qMax(1, maxWidth));
            cut = true;
            break;
        }
        const QString fitted = metrics.elidedText(line, Qt::ElideMiddle, qMax(1, maxWidth));
        cut = cut || fitted != line;
        shown << fitted;
    }
    setPlainLabelText(label, shown.join(QLatin1Char('\n')));
    label.setToolTip(cut ? asWritten(boundedLines(text)) : QString());
}

QString boundedLines(const QString& text, int maxChars) {
    const int bound = qMax(2, maxChars);
    if (text.size() <= bound) {
        return text;
    }
    // Most texts hold no line that long: they are handed back as they are.
    int start = 0;
    bool longLine = false;
    while (start <= text.size()) {
        int end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) {
            end = text.size();
        }
        if (end - start > bound) {
            longLine = true;
            break;
        }
        start = end + 1;
    }
    if (!longLine) {
        return text;
    }
    QString out;
    start = 0;
    while (start <= text.size()) {
        int end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) {
            end = text.size();
        }
        const int length = end - start;
        if (length <= bound) {
            out += text.midRef(start, length);
        } else {
            out += ::util::cutLine(QStringView(text).mid(start, length), bound);
        }
        if (end < text.size()) {
            out += QLatin1Char('\n');
        }
        start = end + 1;
    }
    return out;
}

void appendPlainParagraph(QTextEdit& edit, const QString& text) {
    QTextCursor end(edit.document());
    end.movePosition(QTextCursor::End);
    if (!edit.document()->isEmpty()) {
        end.insertBlock();
    }
    end.insertText(text);
}

}  // namespace ui
