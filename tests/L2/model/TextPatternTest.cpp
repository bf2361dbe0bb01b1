// Patterns made once and matched against many cell texts.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <random>

#include "QtPrinters.h"
#include "model/TextPattern.h"

namespace {

using model::filter::TextPattern;

// Characters that Qt's case-blind comparison takes as equal to ASCII
// letters (Kelvin sign, long s, dotted and dotless i), others outside ASCII,
// and ASCII letters of both cases.
const QString kAlphabet =
    QStringLiteral("aAbBkKsSiIeE_1 \u212A\u017F\u0130\u0131\u00E9\u00C9\u00DF");

// Draws a length from 0 to maxLength inclusive, then that many characters of kAlphabet, so an
// empty text can come out. Each call advances the caller's generator: one more or one fewer call
// changes all the texts drawn after it.
QString randomText(std::mt19937& random, int maxLength) {
    const int length = static_cast<int>(random() % static_cast<unsigned>(maxLength + 1));
    QString text;
    for (int i = 0; i < length; ++i) {
        text.append(kAlphabet.at(static_cast<int>(random() % kAlphabet.size())));
    }
    return text;
}

TEST(TextPattern, PlainTextIsFoundAsQtFindsItWithoutRegardToCase) {
    // The fixed seed gives the same texts and needles at each run, so a failure can be repeated.
    std::mt19937 random(20261219);
    QStringList texts;
    for (int i = 0; i < 300; ++i) {
        texts.append(randomText(random, 12));
    }
    texts << QString() << QStringLiteral("KELVIN") << QStringLiteral("\u212Aelvin")
          << QStringLiteral("renderShot") << QStringLiteral("Straße");
    QStringList needles;
    for (int i = 0; i < 120; ++i) {
        QString needle = randomText(random, 3);
        needle.remove(QLatin1Char('*')).remove(QLatin1Char('?'));
        // randomText(random, 3) can give a needle of no characters; it is left out, so fewer than
        // 120 random needles may remain.
        if (!needle.isEmpty()) {
            needles.append(needle);
        }
    }
    needles << "k"
            << "K"
            << "kelvin"
            << "s"
            << "SS"
            << "i"
            << "render"
            << "SHOT"
            << "e_1";
    for (const QString& needle : needles) {
        // One pattern object serves all the texts of a needle, so an answer that depended on an
        // earlier text would show up here.
        const TextPattern pattern(needle, TextPattern::Mode::WildcardFound);
        // A whole match with a star at both ends must agree with finding the needle anywhere,
        // since a star also stands for no characters: "*k*" has to match "k" itself.
        const TextPattern whole(QLatin1Char('*') + needle + QLatin1Char('*'),
                                TextPattern::Mode::WildcardWhole);
        for (const QString& text : texts) {
            const bool expected = text.contains(needle, Qt::CaseInsensitive);
            ASSERT_EQ(pattern.matches(text), expected)
                << needle.toStdString() << " in " << text.toStdString();
            ASSERT_EQ(whole.matches(text), expected)
                << needle.toStdString() << " in " << text.toStdString();
        }
    }
}

TEST(TextPattern, AsciiTextsAgainstTextsWithOtherCharacters) {
    const TextPattern kelvin(QStringLiteral("kelvin"), TextPattern::Mode::WildcardFound);
    EXPECT_TRUE(kelvin.matches(QStringLiteral("the \u212Aelvin scale")));
    EXPECT_TRUE(kelvin.matches(QStringLiteral("KeLvIn")));
    EXPECT_FALSE(kelvin.matches(QStringLiteral("kelvi")));
    // As long as the needle and equal in its first five characters, so only the last one decides.
    EXPECT_FALSE(kelvin.matches(QStringLiteral("kelvi\u00F1")));
    const TextPattern s(QStringLiteral("s"), TextPattern::Mode::WildcardFound);
    EXPECT_TRUE(s.matches(QStringLiteral("\u017F")));
    // The sharp s is not taken as "ss": characters are compared one for one.
    EXPECT_FALSE(s.matches(QStringLiteral("\u00DF")));
    const TextPattern accented(QStringLiteral("\u00E9clair"), TextPattern::Mode::WildcardFound);
    EXPECT_TRUE(accented.matches(QStringLiteral("\u00C9CLAIR")));
    EXPECT_FALSE(accented.matches(QStringLiteral("eclair")));
}

// The answer on ASCII lower-case bytes (the filter snapshot's copy of a
// cell), when it gives one, is matches()' answer on the text itself; it
// gives one for every plain pattern of ASCII characters.
TEST(TextPattern, AnswersOnLowerCaseBytesAreThoseOnTheText) {
    std::mt19937 random(31);
    const QString ascii = QStringLiteral("aAbBkKsSeE_1 ");
    auto asciiText = [&](int maxLength) {
        QString text;
        const int length = static_cast<int>(random() % static_cast<unsigned>(maxLength + 1));
        for (int i = 0; i < length; ++i) {
            text.append(ascii.at(static_cast<int>(random() % ascii.size())));
        }
        return text;
    };
    struct Case {
        TextPattern::Mode mode;
        // Whether this mode must give an answer for a non-empty ASCII needle. Where it is false,
        // leaving the pair undecided is accepted, but an answer that is given must still be right.
        bool decidesPlainAscii;
    };
    const Case modes[] = {{TextPattern::Mode::WildcardFound, true},
                          {TextPattern::Mode::WildcardWhole, true},
                          {TextPattern::Mode::RegExpWhole, false}};
    for (int round = 0; round < 300; ++round) {
        // Rounds 0, 3, 6 and so on may draw needles with characters outside ASCII; the other two
        // in three are ASCII only.
        const QString needle = round % 3 == 0 ? randomText(random, 3) : asciiText(3);
        // ASCII characters have the same single byte in both encodings, while "é" is one byte in
        // Latin-1 and two in UTF-8, so the arrays differ.
        const bool plainAscii = needle.toLatin1() == needle.toUtf8() && !needle.isEmpty();
        for (const Case& mode : modes) {
            const TextPattern pattern(needle, mode.mode);
            for (int i = 0; i < 10; ++i) {
                const QString text = asciiText(8);
                // The text is ASCII, so lower-casing keeps its length and gives one byte per
                // character.
                const std::string lower = text.toLower().toStdString();
                // Starts false, so a call that leaves it untouched counts as undecided.
                bool decided = false;
                const bool found = pattern.matchesAsciiLower(
                    lower.data(), static_cast<int>(lower.size()), &decided);
                if (decided) {
                    ASSERT_EQ(found, pattern.matches(text))
                        << needle.toStdString() << " in " << text.toStdString();
                } else {
                    ASSERT_FALSE(mode.decidesPlainAscii && plainAscii) << needle.toStdString();
                }
            }
        }
    }
}

}  // namespace
