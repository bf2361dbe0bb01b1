// The colouring rules of the panel plug-ins' Python editor, through the
// editor itself.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextLayout>

#include "QCodeEditor.h"
#include "ui/util/CodeEditorStyle.h"

namespace {

/// One letter per character of the first line: the colour its format gives
/// it, "." where no rule coloured it.
QString colours(QCodeEditor& editor, const QString& line) {
    editor.setPlainText(line);
    const QTextBlock block = editor.document()->firstBlock();
    QString out(line.size(), QLatin1Char('.'));
    const QMap<QRgb, QChar> names{
        {QColor(Qt::yellow).rgba(), 'Y'},   {QColor(173, 185, 255).rgba(), 'B'},
        {QColor(Qt::green).rgba(), 'G'},    {QColor(Qt::white).rgba(), 'W'},
        {QColor(255, 64, 255).rgba(), 'P'}, {QColor(Qt::cyan).rgba(), 'C'}};
    for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
        const QChar name = names.value(r.format.foreground().color().rgba(), '?');
        for (int i = r.start; i < r.start + r.length && i < out.size(); ++i) {
            out[i] = name;
        }
    }
    return out;
}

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
    EXPECT_EQ(ui::util::qtAndFarmNames().count("QtGui"), 2);
    EXPECT_EQ(ui::util::qtAndFarmNames().last(), "vn");
    const QList<QSyntaxRule> rules = ui::util::highlightRules();
    ASSERT_EQ(rules.size(), 13);
    EXPECT_TRUE(rules[0].regex().startsWith("\\b(and|as|assert|"))
        << rules[0].regex().toStdString();
    EXPECT_TRUE(rules[0].regex().endsWith("|yield)\\b"));
    EXPECT_EQ(rules[3].regex(), "\\b(import|from)\\b");
    EXPECT_EQ(rules[4].regex(), "[\\=\\+\\-\\*\\/\\%]");
    EXPECT_EQ(rules[11].regex(), "#.*$");
    EXPECT_EQ(rules[12].regex(), "\\b(True|False)\\b");
    for (const QSyntaxRule& r : rules) {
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
        EXPECT_EQ(colours(editor, QString::fromUtf8(c.line)), QString::fromUtf8(c.colours))
            << c.line;
    }
}

TEST_F(CodeEditorStyleTest, KeywordListsAreUnescapedPatterns) {
    QSyntaxRule plain;
    plain.setKeywords({"a.b", "c"}, false);
    EXPECT_EQ(plain.regex(), "\\b(a.b|c)\\b");
    QSyntaxRule escaped;
    escaped.setKeywords({"a.b"}, true);
    EXPECT_EQ(escaped.regex(), "\\b(a\\.b)\\b");
    // A broken pattern colours nothing and breaks nothing.
    QSyntaxRule broken;
    broken.setRegex("([");
    broken.setForeColor(Qt::red);
    editor.setRules({broken});
    EXPECT_EQ(colours(editor, "(["), "..");
}

}  // namespace
