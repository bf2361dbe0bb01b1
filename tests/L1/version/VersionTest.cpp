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
            return address == "10.0.0.5" ? QStringLiteral("farm-sup") : QString();
        });
    }
    void TearDown() override {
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
    EXPECT_TRUE(lookedUp_.isEmpty());
    EXPECT_EQ(supervisorInformation()->value().value("releaseString").toString(), "7.5-2");
}

TEST_F(VersionTest, InformationPairsOnlyForPresentKeys) {
    using Pairs = QList<QPair<QString, QString>>;
    struct Case {
        QVariantMap info;
        Pairs expected;
    };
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

}  // namespace
