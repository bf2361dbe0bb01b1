// The colouring rules of the panel plug-ins' Python editor, through the
// editor itself.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <cstdlib>

#include "BuildPaths.h"
#include "OnscreenProgram.h"
#include "QCodeEditor.h"
#include "ScreenshotFolder.h"
#include "ui/util/CodeEditorStyle.h"

namespace {

/// One letter per character of the first line: the colour its format gives
/// it, "." where no rule coloured it.
QString colours(QCodeEditor& editor, const QString& line) {
    // The formats are read without returning to the event loop, so the editor must have coloured
    // the text by the time this call returns.
    editor.setPlainText(line);
    const QTextBlock block = editor.document()->firstBlock();
    // Starts with one dot per character; the ranges below overwrite just what they cover. For "def
    // f():" a yellow range with start 0 and length 3 turns eight dots into "YYY.....".
    QString out(line.size(), QLatin1Char('.'));
    const QMap<QRgb, QChar> names{
        {QColor(Qt::yellow).rgba(), 'Y'},   {QColor(173, 185, 255).rgba(), 'B'},
        {QColor(Qt::green).rgba(), 'G'},    {QColor(Qt::white).rgba(), 'W'},
        {QColor(255, 64, 255).rgba(), 'P'}, {QColor(Qt::cyan).rgba(), 'C'}};
    for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
        // A colour missing from the map becomes "?", which no expected string contains, so an
        // unexpected colour shows up as a mismatch.
        const QChar name = names.value(r.format.foreground().color().rgba(), '?');
        for (int i = r.start; i < r.start + r.length && i < out.size(); ++i) {
            out[i] = name;
        }
    }
    return out;
}

// Gives the tests an editor set up with the real design and rules. googletest builds a new fixture
// object for each test, so the rules replaced in the last test do not reach the others.
class CodeEditorStyleTest : public ::testing::Test {
protected:
    void SetUp() override {
        editor.setDesign(ui::util::design());
        editor.setRules(ui::util::highlightRules());
    }
    QCodeEditor editor;
};

TEST_F(CodeEditorStyleTest, DesignAndRuleCounts) {
    const QCodeEditorDesign d = ui::util::design();
    EXPECT_EQ(d.lineColumnTextColor(), QColor(Qt::white));
    EXPECT_EQ(d.lineColumnBackColor(), QColor(Qt::black));
    EXPECT_EQ(d.editorTextColor(), QColor(Qt::white));
    EXPECT_EQ(d.editorBackColor(), QColor(Qt::black));
    EXPECT_EQ(ui::util::pythonKeywords().size(), 33);
    EXPECT_EQ(ui::util::pythonBuiltins().size(), 71);
    EXPECT_EQ(ui::util::qtAndFarmNames().size(), 467);
    // The list holds this name twice and the size above counts both, so removing the duplicate
    // changes two expectations.
    EXPECT_EQ(ui::util::qtAndFarmNames().count("QtGui"), 2);
    EXPECT_EQ(ui::util::qtAndFarmNames().last(), "vn");
    const QList<QSyntaxRule> rules = ui::util::highlightRules();
    // An assertion rather than an expectation, because the lines below index up to rules[12]. The
    // positions matter as well: where two rules match the same characters, the later one decides
    // the colour.
    ASSERT_EQ(rules.size(), 13);
    EXPECT_TRUE(rules[0].regex().startsWith("\\b(and|as|assert|"))
        << rules[0].regex().toStdString();
    EXPECT_TRUE(rules[0].regex().endsWith("|yield)\\b"));
    EXPECT_EQ(rules[3].regex(), "\\b(import|from)\\b");
    EXPECT_EQ(rules[4].regex(), "[\\=\\+\\-\\*\\/\\%]");
    EXPECT_EQ(rules[11].regex(), "#.*$");
    EXPECT_EQ(rules[12].regex(), "\\b(True|False)\\b");
    for (const QSyntaxRule& r : rules) {
        // Text colours are fully opaque and backgrounds fully transparent, so a rule changes the
        // letters and leaves the page behind them as it is.
        EXPECT_EQ(r.foreColor().alpha(), 255);
        EXPECT_EQ(r.backColor().alpha(), 0);
    }
    // The editor took the design.
    EXPECT_EQ(editor.palette().color(QPalette::Base), QColor(Qt::black));
    EXPECT_EQ(editor.rules().size(), 13);
}

TEST_F(CodeEditorStyleTest, LinesColourAsTheRulesSay) {
    struct Case {
        const char* line;
        const char* colours;
    };
    // The second string has one character per character of the first. Overlaps show the rule
    // order: in x = "a#b" the string rule colours positions 4 to 8 pink, then the comment rule
    // recolours everything from the "#" at 6, leaving "PPCCC". In Qt3DCore the digit at position 2
    // turns pink inside an otherwise green name.
    const Case cases[] = {
        {"def f():", "YYY....."},
        {"import os", "YYYYYY..."},
        {"from a import b", "YYYY...YYYYYY.."},
        {"IF x", "...."},                          // exact case only
        {"ifx = notes", "....W......"},            // whole words only
        {"'if' #if", "PPPP.CCC"},                  // pink in strings, cyan in comments
        {"'a True' # False", "PPPGGGGP.CCGGGGG"},  // True/False come last
        {"x1", ".P"},
        {"Qt3DCore", "GGPGGGGG"},
        {"3.14", "PPPP"},
        {"1. .5 a.b", "PP.PP...."},
        {"a<b!(c):", "........"},
        {"a=b+c-d*e/f%g", ".W.W.W.W.W.W."},
        {"\"a\" + \"b\"", "PPP.W.PPP"},
        {"\"abc", "...."},  // no partner on the line
        {"'say \"hi\"'", "PPPPPPPPPP"},
        {"x = \"a#b\"", "..W.PPCCC"},
        {"QtGui.QWidget", "GGGGGGGGGGGGG"},
        {"PythonQt.QtCore", "GGGGGGGG.GGGGGG"},
        {"pprint.pprint(x)", "BBBBBB.BBBBBB..."},
        {"print(len(x))", "BBBBB.BBB...."},
        {"vnUtils vn.x", "........GG.."},
        {"None and lambda", "YYYY.YYY.YYYYYY"},
    };
    for (const Case& c : cases) {
        // The same editor serves all the lines, since colours replaces its whole text. A mismatch
        // does not end the loop, and the printed line tells which case failed.
        EXPECT_EQ(colours(editor, QString::fromUtf8(c.line)), QString::fromUtf8(c.colours))
            << c.line;
    }
}

// What the user sees: the editor painted, each word's pixels in its rule's
// colour on the black page.
TEST_F(CodeEditorStyleTest, APaintedKeywordIsYellowAndANameWhiteOnBlack) {
    editor.resize(400, 120);
    editor.setPlainText(QStringLiteral("def name(): return 'text'"));
    editor.show();
    // Lets the shown editor handle its pending layout and paint events before it is captured.
    QCoreApplication::processEvents();
    // No text cursor in the picture: it is drawn in the text colour.
    editor.setCursorWidth(0);
    QCoreApplication::processEvents();
    // Captures the viewport and not the whole editor, because cursorRect answers in viewport
    // coordinates; the rectangles computed below then fit the picture without an offset.
    const QImage shot = editor.viewport()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString png = vntest::freshScreenshot(vntest::screenshotFolder(),
                                                QStringLiteral("code-editor-colours.png"));
    EXPECT_TRUE(shot.save(png));
    // The columns a run of characters takes on the first line.
    const auto span = [&](int from, int to) {
        // Measures the run between two text cursors: the left edge at the first position and the
        // left edge at the one after the last character. Both positions must be on the same line,
        // or the width is meaningless.
        QTextCursor cursor(editor.document());
        cursor.setPosition(from);
        const int left = editor.cursorRect(cursor).left();
        cursor.setPosition(to);
        const QRect right = editor.cursorRect(cursor);
        return QRect(left, right.top(), right.left() - left, right.height());
    };
    // How many of a run's pixels are near each colour.
    const auto count = [&](const QRect& area, const QColor& colour) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y) {
            for (int x = area.left(); x < area.right() && x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // Adds up the differences in red, green and blue and accepts a sum below 60, so
                // slightly blended edge pixels still count. Against yellow (255, 255, 0), a pixel
                // of (230, 240, 10) gives 25 + 15 + 10 = 50 and counts, while white gives 255 and
                // does not.
                n += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                                 std::abs(c.blue() - colour.blue()) <
                             60
                         ? 1
                         : 0;
            }
        }
        return n;
    };
    // The end position is exclusive: "def" occupies 0 to 2, "name" 4 to 7, and the quoted text
    // with both its quotes 19 to 24.
    const QRect keyword = span(0, 3);  // def
    const QRect name = span(4, 8);     // name
    const QRect text = span(19, 25);   // 'text'
    // A handful of matching pixels is enough, as the exact number depends on the font. The zero
    // counts are the strict half: no pixel of the keyword may have the plain text colour, nor any
    // of the name the keyword colour.
    EXPECT_GT(count(keyword, Qt::yellow), 4);
    EXPECT_EQ(count(keyword, Qt::white), 0);
    EXPECT_GT(count(name, Qt::white), 4);
    EXPECT_EQ(count(name, Qt::yellow), 0);
    EXPECT_GT(count(text, QColor(255, 64, 255)), 4);
    // The lower right corner lies well away from the single short line of text, so it shows the
    // bare background.
    EXPECT_EQ(shot.pixelColor(shot.width() - 2, shot.height() - 2), QColor(Qt::black))
        << "the page is black";
}

TEST_F(CodeEditorStyleTest, KeywordListsAreUnescapedPatterns) {
    QSyntaxRule plain;
    plain.setKeywords({"a.b", "c"}, false);
    // Without escaping, the dot stays a regular expression wildcard, so this pattern also matches
    // "axb"; the escaped form below matches the literal dot alone.
    EXPECT_EQ(plain.regex(), "\\b(a.b|c)\\b");
    QSyntaxRule escaped;
    escaped.setKeywords({"a.b"}, true);
    EXPECT_EQ(escaped.regex(), "\\b(a\\.b)\\b");
    // A broken pattern colours nothing and breaks nothing.
    QSyntaxRule broken;
    broken.setRegex("([");
    broken.setForeColor(Qt::red);
    // Replaces the fixture's rules with the broken one, so any colour in the result could come
    // from nowhere else.
    editor.setRules({broken});
    EXPECT_EQ(colours(editor, "(["), "..");
}

}  // namespace
