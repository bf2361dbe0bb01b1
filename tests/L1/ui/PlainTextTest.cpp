// Texts of the farm, files and plug-ins in the widgets that guess rich
// text: each hostile text shows as written, and no picture it names is
// opened while the widget is laid out and shown.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include "HostileTexts.h"
#include "QtPrinters.h"
#include "ui/PlainText.h"

namespace {

using vntest::hostileTexts;
using vntest::shownText;
using vntest::shownTexts;
using vntest::shownToolTip;
using vntest::WatchedPicture;

// Parses the text as a rich-text widget would and returns the characters left afterwards. Tags and
// entities that escaping missed are consumed here, so the result then differs from the input.
QString shownRich(const QString& html) {
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

TEST(PlainTextTest, HostileTextsShowAsWrittenWhereQtGuessesOrMarkupSurroundsThem) {
    WatchedPicture picture;
    ASSERT_TRUE(picture.ok());
    for (const QString& text : hostileTexts(picture.path())) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(shownToolTip(ui::asWritten(text)), text);
        // The font tag makes the whole string markup whatever the inserted text looks like, so the
        // text has to be escaped even where Qt alone would take it as plain.
        EXPECT_EQ(
            shownRich(
                QStringLiteral("<font color='Red'>%1</font>").arg(ui::escapedForRichText(text))),
            text);
        QLabel label;
        ui::setPlainLabelText(label, text);
        EXPECT_EQ(shownText(label), text);
    }
    // Texts Qt shows as plain text anyway are left as they are.
    for (const QString& plain : {QStringLiteral("render01"), QStringLiteral("2 < 3 and x &amp; y"),
                                 QStringLiteral("Job 12: permission denied")}) {
        // The strings themselves are compared, not what they show: the second holds a bare < and
        // an entity, yet must come back without any escaping added.
        EXPECT_EQ(ui::asWritten(plain), plain);
    }
}

TEST(PlainTextTest, AMessageBoxShowsItsTextsAsWrittenAndOpensNoPicture) {
    WatchedPicture picture;
    ASSERT_TRUE(picture.ok());
    const QStringList texts = hostileTexts(picture.path());
    for (int i = 0; i < texts.size(); ++i) {
        const QString& text = texts.at(i);
        // The next text, wrapping from the last to the first, so that the two labels differ. With
        // the same text in both, one correct label would satisfy both checks below.
        const QString& informative = texts.at((i + 1) % texts.size());
        SCOPED_TRACE(text.toStdString());
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Title"), QString(), QMessageBox::Ok);
        ui::setPlainTexts(box, text, informative, text);
        box.show();
        // Layout and painting happen while events are processed, which is when a picture named in
        // markup would be loaded.
        QApplication::processEvents();
        const QStringList shown = shownTexts(box);
        EXPECT_TRUE(shown.contains(text)) << shown.join('|').toStdString();
        EXPECT_TRUE(shown.contains(informative)) << shown.join('|').toStdString();
        EXPECT_EQ(box.detailedText(), text);
        box.close();
    }
    // Set again, the texts stay plain.
    QMessageBox box;
    ui::setPlainTexts(box, QStringLiteral("first"), QStringLiteral("first too"));
    // The second call replaces texts that are already set, so the plain format has to hold for
    // hostile texts that follow harmless ones.
    ui::setPlainTexts(box, texts.at(1), texts.at(0));
    box.show();
    QApplication::processEvents();
    EXPECT_TRUE(shownTexts(box).contains(texts.at(0)));
    EXPECT_TRUE(shownTexts(box).contains(texts.at(1)));
    // One picture is watched through the whole test, so this count covers the boxes of the loop as
    // well as the reused one.
    EXPECT_EQ(picture.opened(), 0);
}

// A question that lists three workers each named with a megabyte: laid
// out whole, the box held the window for minutes before it showed.
TEST(PlainTextTest, AMessageBoxShowsLinesOfAMegabyteCutWithTheirLength) {
    // 7 + 1048576 + 4 = 1048587 characters. The distinct head and tail show that a cut keeps both
    // ends, and the head looks like markup.
    const QString name =
        QStringLiteral("<b>head") + QString(1 << 20, QLatin1Char('N')) + QStringLiteral("tail");
    const QString listed = QStringList{name, name, name}.join(QLatin1Char('\n'));
    QMessageBox box(QMessageBox::Question, QStringLiteral("Omit"), QString(), QMessageBox::Yes);
    ui::setPlainTexts(box, QStringLiteral("Omit these workers?\n") + listed, name, listed);
    // Reads the texts back from the box, already cut. The detailed text has a line bound of its
    // own; the other two share one.
    const QList<QPair<QString, int>> texts = {{box.text(), ui::kShownLineChars},
                                              {box.informativeText(), ui::kShownLineChars},
                                              {box.detailedText(), ui::kShownDetailLineChars}};
    for (const auto& [text, bound] : texts) {
        int longest = 0;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            longest = qMax(longest, line.size());
        }
        // The bound counts only the characters kept. The ellipsis with its spaces adds 3 and "
        // (1048587 characters)" adds 21, so 40 leaves some room.
        EXPECT_LE(longest, bound + 40);
        // The length given is that of the single line, not of the whole text: the question and the
        // other names don't count towards it.
        EXPECT_TRUE(text.contains(QStringLiteral("tail (%1 characters)").arg(name.size())));
    }
    if (HasFailure()) {
        return;  // shown whole, the box would take minutes to lay out
    }
    box.show();
    QApplication::processEvents();
    const QStringList shown = shownTexts(box);
    EXPECT_TRUE(shown.contains(ui::boundedLines(name)));
    // The main text begins with the question, so the label picked here is the informative one. Its
    // format must be fixed to plain, or Qt would guess from the leading tag.
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("<b>head"))) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
}

TEST(PlainTextTest, AModalPlainMessageAnswersWithThePressedButton) {
    WatchedPicture picture;
    ASSERT_TRUE(picture.ok());
    const QString text = hostileTexts(picture.path()).at(1);
    QStringList seen;
    QMessageBox::StandardButton pressed = QMessageBox::NoButton;
    // No is also the default button, so only the round with Yes proves that the answer comes from
    // the click and not from the default.
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        // Queued before the call below, which blocks until the box is answered. The timer fires
        // inside the box's own event loop, when it is the active modal widget.
        QTimer::singleShot(0, [&seen, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen << shownTexts(*box);
            box->button(answer)->click();
        });
        pressed = ui::showPlainMessage(nullptr, QMessageBox::Question, QStringLiteral("Title"),
                                       text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        EXPECT_EQ(pressed, answer);
    }
    // Once for each round: the text was shown as written both times.
    EXPECT_EQ(seen.count(text), 2) << seen.join('|').toStdString();
    EXPECT_EQ(picture.opened(), 0);
}

TEST(PlainTextTest, AppendedParagraphsAreThePlainTextsInOrder) {
    WatchedPicture picture;
    ASSERT_TRUE(picture.ok());
    const QStringList texts = hostileTexts(picture.path());
    QTextEdit edit;
    for (const QString& text : texts) {
        ui::appendPlainParagraph(edit, text);
    }
    edit.show();
    QApplication::processEvents();
    // Paragraphs are read back joined by line breaks, so an extra empty paragraph, a changed order
    // or a swallowed tag would break the equality.
    EXPECT_EQ(edit.toPlainText(), texts.join('\n'));
    EXPECT_EQ(picture.opened(), 0);
}

}  // namespace

TEST(PlainTextTest, ABoundedLabelShowsATextWithinItsWidthAndLinesAndTheWholeInItsToolTip) {
    struct Case {
        const char* what;
        QString text;
        // Whether the label shows less than the text. If so the tool tip must hold the whole; if
        // not the tool tip stays empty.
        bool cut;
        int lines;  // shown
    };
    const QString many = QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
    const QList<Case> cases = {
        {"a short text", QStringLiteral("render01 <b>x</b>"), false, 1},
        {"two lines", QStringLiteral("supe01\n<i>two</i>"), false, 2},
        {"one long word", QString(3000, QLatin1Char('W')), true, 1},
        {"ten lines", many, true, 4},
        {"markup that is long", QStringLiteral("<h1>%1</h1>").arg(QString(400, 'x')), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QLabel label;
        ui::setBoundedPlainLabelText(label, c.text, 300);
        EXPECT_EQ(label.textFormat(), Qt::PlainText);
        const QStringList lines = label.text().split('\n');
        EXPECT_EQ(lines.size(), c.lines);
        for (const QString& line : lines) {
            // Measured with the label's own font, so the check holds whatever font the test
            // machine has.
            EXPECT_LE(label.fontMetrics().horizontalAdvance(line), 300) << line.toStdString();
        }
        if (c.cut) {
            EXPECT_TRUE(lines.last().contains(QChar(0x2026)) ||
                        lines.first().contains(QChar(0x2026)));
            // Compared as shown, since a tool tip guesses rich text too and the stored string may
            // carry escapes that the text lacks.
            EXPECT_EQ(vntest::shownToolTip(label.toolTip()), c.text);
        } else {
            EXPECT_EQ(label.text(), c.text);
            EXPECT_TRUE(label.toolTip().isEmpty());
        }
    }
}

TEST(PlainTextTest, LinesOverTheBoundAreCutInTheirMiddleWithTheirLength) {
    const QString clef = QString::fromUcs4(U"\U0001D11E");  // two UTF-16 units
    struct Case {
        const char* what;
        QString text;
        QString shown;
    };
    // With a bound of 10, five units are kept at each end: 0123456789abcdef becomes 01234 and
    // bcdef, while a line of exactly 10 stays whole. In the last case the fifth unit from either
    // end is half of a surrogate pair, so that character is dropped whole and four letters remain.
    // Its length of 16 counts UTF-16 units, two for each clef.
    const QList<Case> cases = {
        {"an empty text", QString(), QString()},
        {"lines within the bound", QStringLiteral("0123456789\n\nabc\n"),
         QStringLiteral("0123456789\n\nabc\n")},
        {"one long line among short ones", QStringLiteral("ab\n0123456789abcdef\ncd"),
         QStringLiteral("ab\n01234 \u2026 bcdef (16 characters)\ncd")},
        {"a character outside the basic plane at each cut",
         QStringLiteral("abcd") + clef + QStringLiteral("xyzw") + clef + QStringLiteral("efgh"),
         QStringLiteral("abcd \u2026 efgh (16 characters)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ui::boundedLines(c.text, 10), c.shown);
    }
    // A megabyte on one line, as a farm may name a job.
    const QString huge = QString(1 << 20, QLatin1Char('A'));
    const QString shown = ui::boundedLines(huge);
    // The ellipsis and the length add 24 characters for a seven-digit count, within the 32
    // allowed.
    EXPECT_LE(shown.size(), ui::kShownLineChars + 32);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("A (%1 characters)").arg(huge.size())));

    // A label's tool tip holds it so bounded too.
    QLabel label;
    ui::setBoundedPlainLabelText(label, huge, 300);
    // Equal to the text cut at the default bound, so even the tool tip never has to lay out the
    // megabyte.
    EXPECT_EQ(vntest::shownToolTip(label.toolTip()), shown);
}
