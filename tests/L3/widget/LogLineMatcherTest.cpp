// The log viewer's quick first look at a line: it never turns down a line
// that Qt's own comparisons (QString::contains, QRegExp) find the text in,
// with or without regard to case, and it does turn down most others.

#include <gtest/gtest.h>

#include <QRegExp>
#include <QString>
#include <QStringList>
#include <random>

#include "ui/widget/viewers/LogLineMatcher.h"

namespace {

using ui::widget::LogLineMatcher;

// Characters whose case forms differ between Qt's comparisons (Kelvin sign,
// long s, dotted and dotless i, sharp s, the three sigmas, a Deseret pair
// outside the basic plane) among plain ones.
QString trickyAlphabet() {
    QString alphabet = QStringLiteral("aAeEkKsSiIrRoO :/._-0123456789");
    for (const ushort u : {0x212a, 0x017f, 0x0130, 0x0131, 0x00df, 0x1e9e, 0x03a3, 0x03c3, 0x03c2,
                           0x00c5, 0x212b, 0x00e5}) {
        alphabet += QChar(u);
    }
    return alphabet;
}

QString randomText(std::mt19937& random, const QString& alphabet, int length) {
    std::uniform_int_distribution<int> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> rare(0, 19);
    QString text;
    for (int i = 0; i < length; ++i) {
        if (rare(random) == 0) {
            text += QString::fromUcs4(U"\U00010400\U00010428").mid(2 * (i % 2), 2);
        } else {
            text += alphabet[pick(random)];
        }
    }
    return text;
}

TEST(LogLineMatcherTest, NeverTurnsDownALineQtFindsTheTextIn) {
    std::mt19937 random(40);  // fixed: the same cases every run
    const QString alphabet = trickyAlphabet();
    int found = 0, turnedDown = 0;
    for (int round = 0; round < 3000; ++round) {
        const QString line = randomText(random, alphabet, 1 + int(random() % 40));
        // A piece of the line (so that it is often found) or a text of its own.
        QString text = randomText(random, alphabet, 1 + int(random() % 4));
        if (round % 2 == 0) {
            const int from = int(random() % line.size());
            text = line.mid(from, 1 + int(random() % 4));
            if (round % 4 == 0) {
                text = text.toUpper();
            }
        }
        for (const Qt::CaseSensitivity cs : {Qt::CaseInsensitive, Qt::CaseSensitive}) {
            const LogLineMatcher matcher(text, cs);
            QRegExp fixed(text, cs, QRegExp::FixedString);
            QRegExp plain(QRegExp::escape(text), cs);
            const bool qtFinds =
                line.contains(text, cs) || fixed.indexIn(line) != -1 || plain.indexIn(line) != -1;
            const bool may = matcher.mayContain(line);
            if (qtFinds) {
                ++found;
                EXPECT_TRUE(may) << "line " << line.toStdString() << " text " << text.toStdString()
                                 << " case " << int(cs);
            } else if (!may) {
                ++turnedDown;
            }
            const LogLineMatcher fromRegex = LogLineMatcher::forRegExp(plain);
            if (plain.indexIn(line) != -1) {
                EXPECT_TRUE(fromRegex.mayContain(line)) << line.toStdString();
            }
        }
    }
    EXPECT_GT(found, 1000);
    EXPECT_GT(turnedDown, 1000) << "the first look turns down lines without the text";
}

TEST(LogLineMatcherTest, TurnsDownLinesWithoutTheTextAndLetsThroughWhatItCannotJudge) {
    struct Case {
        LogLineMatcher matcher;
        QString line;
        bool may;
    };
    const QString render = QStringLiteral("[render] 00:12:34 | mem 12.3 GB | sampling tile 7");
    const Case cases[] = {
        {LogLineMatcher(QStringLiteral("error"), Qt::CaseInsensitive), render, false},
        {LogLineMatcher(QStringLiteral("error"), Qt::CaseInsensitive),
         QStringLiteral("x ERROR: shader"), true},
        {LogLineMatcher(QStringLiteral("error"), Qt::CaseSensitive),
         QStringLiteral("x ERROR: shader"), false},
        {LogLineMatcher(QStringLiteral("12.3"), Qt::CaseSensitive), render, true},
        {LogLineMatcher(QStringLiteral("tile 7"), Qt::CaseInsensitive), render, true},
        {LogLineMatcher(QStringLiteral("tile 8"), Qt::CaseInsensitive), render, false},
        {LogLineMatcher(QStringLiteral("a long text"), Qt::CaseInsensitive),
         QStringLiteral("short"), false},
        // The Kelvin sign is a k without regard to case.
        {LogLineMatcher(QStringLiteral("ok"), Qt::CaseInsensitive),
         QStringLiteral("o") + QChar(0x212a), true},
        // Nothing to look for, or nothing it can judge: every line.
        {LogLineMatcher(QString(), Qt::CaseInsensitive), QString(), true},
        {LogLineMatcher(), render, true},
        {LogLineMatcher::forRegExp(QRegExp(QStringLiteral("err.r"), Qt::CaseInsensitive)), render,
         true},
        {LogLineMatcher::forRegExp(QRegExp(QStringLiteral("^\\["))), render, true},
        {LogLineMatcher::forRegExp(
             QRegExp(QStringLiteral("er*"), Qt::CaseInsensitive, QRegExp::Wildcard)),
         render, true},
        // Plain expressions are looked for as text.
        {LogLineMatcher::forRegExp(QRegExp(QStringLiteral("retry/requeue"), Qt::CaseInsensitive)),
         render, false},
        {LogLineMatcher::forRegExp(QRegExp(QStringLiteral("COMMAND:"), Qt::CaseInsensitive)),
         QStringLiteral("command: render"), true},
        {LogLineMatcher::forRegExp(
             QRegExp(QStringLiteral("a.b"), Qt::CaseSensitive, QRegExp::FixedString)),
         QStringLiteral("axb"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.matcher.mayContain(c.line), c.may) << c.line.toStdString();
    }
    EXPECT_TRUE(LogLineMatcher().letsEverythingThrough());
    EXPECT_FALSE(LogLineMatcher(QStringLiteral("x"), Qt::CaseSensitive).letsEverythingThrough());
}

}  // namespace
