/*
 * Checks the text that names the program and its supervisor, and the label and value pairs drawn
 * from the same stored map. A test puts a map into the shared supervisor information, calls a
 * version function, and compares the result. Building the text also writes hostname and
 * releaseString into that map, so several tests read it again afterwards. Because the map and the
 * host look-up are shared by the whole program, the fixture resets both around every test.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "QtPrinters.h"
#include "version/Version.h"

namespace {

using version::util::setHostLookup;
using version::util::supervisorInformation;

// No test asks a name server: the look-up is a table, and every look-up is
// recorded.
class VersionTest : public ::testing::Test {
protected:
    void SetUp() override {
        version::util::setSupervisorInformation(nullptr);
        setHostLookup([this](const QString& address) {
            lookedUp_.append(address);
            // A null string stands for a failed look-up; the text then falls back to the address
            // itself, as "sup.nowhere" shows below.
            return address == "10.0.0.5" ? QStringLiteral("farm-sup") : QString();
        });
    }
    void TearDown() override {
        // The look-up set in SetUp captures this fixture, so it has to be taken out before the
        // fixture is destroyed.
        setHostLookup({});
        version::util::setSupervisorInformation(nullptr);
    }
    static void setInfo(const QVariantMap& info) {
        supervisorInformation()->setValueSilently(info);
    }

    QStringList lookedUp_;
};

TEST_F(VersionTest, VersionTextNamesTheSupervisorHostAndStoresItBack) {
    setInfo({{"address", "10.0.0.5"}, {"version", "7.5-1"}, {"os", "linux"}});
    EXPECT_EQ(version::versionString(), "7.5-2-23286 [Supervisor 7.5-1: farm-sup]");
    const QVariantMap stored = supervisorInformation()->value();
    EXPECT_EQ(stored.value("hostname").toString(), "farm-sup");
    EXPECT_EQ(stored.value("releaseString").toString(), "7.5-2");
    // A key the text does not use survives the storing back.
    EXPECT_EQ(stored.value("os").toString(), "linux");
    // Built anew on every call: a second call looks up again.
    version::versionString();
    EXPECT_EQ(lookedUp_, (QStringList{"10.0.0.5", "10.0.0.5"}));
}

TEST_F(VersionTest, UnresolvedAddressIsShownAsStored) {
    setInfo({{"address", "sup.nowhere"}, {"version", "7.5-0"}});
    EXPECT_EQ(version::util::buildVersionString(), "7.5-2-23286 [Supervisor 7.5-0: sup.nowhere]");
    EXPECT_EQ(supervisorInformation()->value().value("hostname").toString(), "sup.nowhere");
}

// One source of the program's version: the title's text begins with it and
// the about box shows it.
TEST_F(VersionTest, TheProgramVersionIsReleaseAndBuild) {
    EXPECT_EQ(version::programVersion(), "7.5-2-23286");
    EXPECT_TRUE(version::versionString().startsWith(version::programVersion() + " [Supervisor"));
}

TEST_F(VersionTest, WithoutSupervisorInformationThePartsAreEmpty) {
    EXPECT_EQ(version::versionString(), "7.5-2-23286 [Supervisor : ]");
    // An absent address is not looked up at all, yet the release is still stored.
    EXPECT_TRUE(lookedUp_.isEmpty());
    EXPECT_EQ(supervisorInformation()->value().value("releaseString").toString(), "7.5-2");
}

TEST_F(VersionTest, InformationPairsOnlyForPresentKeys) {
    using Pairs = QList<QPair<QString, QString>>;
    struct Case {
        QVariantMap info;
        Pairs expected;
    };
    // The lists are compared in order: the address comes before the version, and a key such as
    // "build" yields no pair.
    const std::vector<Case> cases{
        {{}, {}},
        {{{"version", "7.5-1"}}, {{"Supervisor Version", "7.5-1"}}},
        {{{"version", "7.5-1"}, {"address", "10.0.0.5"}, {"build", 12}},
         {{"Supervisor", "10.0.0.5"}, {"Supervisor Version", "7.5-1"}}},
    };
    for (const Case& c : cases) {
        setInfo(c.info);
        EXPECT_EQ(version::versionInformation(), c.expected);
    }
}

// The supervisor's words may be of any length: the title, the error report
// and the about box carry each cut in its middle with its length, and the
// stored information keeps them whole.
TEST_F(VersionTest, ASupervisorsLongWordsAreCutInTheTextsShown) {
    // The word is 4 + 1048576 + 4 = 1048584 characters long; its distinct head and tail show that
    // the cut falls in the middle.
    const QString word = QStringLiteral("head") + QString(1 << 20, 'v') + QStringLiteral("tail");
    setHostLookup([&](const QString&) { return QStringLiteral("h") + QString(1 << 20, 'n'); });
    setInfo({{"address", word}, {"version", word}});
    const QString text = version::versionString();
    EXPECT_LE(text.size(), 3 * version::kShownSupervisorChars + 120) << text.size();
    EXPECT_TRUE(text.startsWith(QStringLiteral("7.5-2-23286 [Supervisor headvvv")))
        << text.left(200).toStdString();
    // This match spans the end of the version and the start of the host name, so it pins both the
    // length note and the separator.
    EXPECT_TRUE(text.contains(QStringLiteral("vvvtail (%1 characters): hnnn").arg(word.size())))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("nnn (%1 characters)]").arg((1 << 20) + 1)))
        << text.right(200).toStdString();
    EXPECT_EQ(supervisorInformation()->value().value("hostname").toString().size(), (1 << 20) + 1);
    for (const auto& pair : version::versionInformation()) {
        // The extra 40 leaves room for the length note, which takes 21 characters here with its
        // leading space.
        EXPECT_LE(pair.second.size(), version::kShownSupervisorChars + 40)
            << pair.first.toStdString();
        EXPECT_TRUE(
            pair.second.endsWith(QStringLiteral("vvvtail (%1 characters)").arg(word.size())))
            << pair.first.toStdString();
    }
    // Without this count an empty list would pass the loop above unchecked.
    EXPECT_EQ(version::versionInformation().size(), 2);
    EXPECT_EQ(supervisorInformation()->value().value("version").toString(), word);
}

}  // namespace
