// Supervisor information from its ping reply, switching supervisors, and
// the global job-list limits.

#include <gtest/gtest.h>

#include <QVariantMap>
#include <vector>

#include "ClientFarmFixture.h"
#include "EventLoopHelpers.h"
#include "FarmTestSettings.h"
#include "QtPrinters.h"
#include "api/VnApi.h"
#include "api/VnField.h"
#include "api/VnFilter.h"
#include "api/VnQuery.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/IConfig.h"
#include "config/ISupervisorAccess.h"
#include "config/InternalConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "farm/InformingSupervisorAccess.h"
#include "farm/SupervisorInformation.h"

namespace {

namespace k = config::constants;

QString qtxt(const VnString& s) {
    return QString::fromLatin1(s.value(), s.length());
}

TEST(PingStringToMap, FieldsOfTheReply) {
    // Ten fields are one too few and give an empty map. With the eleventh the reply is accepted,
    // yet only the first five fields are kept.
    const QString ten = "127.0.0.1 02:00:00:01:00:00 7.5-0 b1 linux a b c d e";
    EXPECT_TRUE(util::pingStringToMap("sup", ten).isEmpty());
    const QVariantMap eleven = util::pingStringToMap("sup", ten + " f");
    const QVariantMap want{{"address", "127.0.0.1"},
                           {"macaddress", "02:00:00:01:00:00"},
                           {"version", "7.5-0"},
                           {"build", "b1"},
                           {"os", "linux"}};
    EXPECT_EQ(eleven, want);
    // Runs of blanks separate; leading blanks give an empty first field.
    const QVariantMap shifted = util::pingStringToMap("sup", "  " + ten + "\t f");
    // The empty first field moves all others along by one, so the address lands under
    // "macaddress".
    EXPECT_EQ(shifted.value("address"), QString(""));
    EXPECT_EQ(shifted.value("macaddress"), "127.0.0.1");
    // An empty reply is not treated as a short one: the map has all five keys, with the name that
    // was passed in as the address.
    const QVariantMap empty = util::pingStringToMap("sup", "");
    const QVariantMap named{
        {"address", "sup"}, {"macaddress", ""}, {"version", ""}, {"build", ""}, {"os", ""}};
    EXPECT_EQ(empty, named);
}

class SupervisorInformationTest : public ClientFarmTest {
protected:
    void SetUp() override {
        ClientFarmTest::SetUp();
        vntest::useMemorySettings();
        // An odd value that no default is likely to equal, so a test can tell whether a ping left
        // the process-wide time-out changed.
        vnsettimeout(4321);
    }
    QVariantMap information() {
        return config::ConfigManager::config(k::configVornSupervisorInformation)->value().toMap();
    }
    const QString farm_ = "127.0.0.1";
};

TEST_F(SupervisorInformationTest, StoresWhatTheSupervisorSaysOfItself) {
    QStringList announced;
    QObject listener;
    // The listener is the connection's context and is declared after the list, so it is destroyed
    // first and the lambda cannot run on a list that is gone.
    QObject::connect(config::InternalConfigManager::self(),
                     &config::InternalConfigManager::supervisorAddressUpdated, &listener,
                     [&](const QString& a) { announced.append(a); });
    ASSERT_TRUE(util::updateSupervisorInformation());
    const QVariantMap info = information();
    EXPECT_EQ(info.value(k::supervisorAddress), "127.0.0.1");
    EXPECT_EQ(info.value(k::supervisorMacAddress), qtxt(FarmSim::supervisorMac().value()));
    EXPECT_EQ(info.value(k::supervisorVersion), "7.5-0");
    EXPECT_EQ(info.value(k::supervisorBuild), "20261201");
    EXPECT_EQ(info.value(k::supervisorOS), "linux");
    // Comparing the whole list also proves that one update announces the address just once.
    EXPECT_EQ(announced, QStringList({"127.0.0.1"}));
    EXPECT_EQ(config::InternalConfigManager::supervisorAddress(), "127.0.0.1");
    // The short wait was this ping's own: the process-wide time-out stands.
    EXPECT_EQ(vngettimeout(), 4321);

    // A farm that says it runs another release is read as such.
    sim().version(VnString("7.4-2"));
    ASSERT_TRUE(util::updateSupervisorInformation());
    EXPECT_EQ(information().value(k::supervisorVersion), "7.4-2");
}

TEST_F(SupervisorInformationTest, ShortRepliesStoreNothingYetAnswer) {
    ASSERT_TRUE(util::updateSupervisorInformation());
    const QVariantMap before = information();
    sim().pingForm(FarmSim::kPingBlank);
    // True means that the supervisor answered, not that anything was stored; the next check shows
    // the old information still in place.
    EXPECT_TRUE(util::updateSupervisorInformation());
    EXPECT_EQ(information(), before);
}

TEST_F(SupervisorInformationTest, SwitchingToASilentSupervisorKeepsTheLastInformation) {
    ASSERT_TRUE(util::setSupervisor(farm_));
    const QVariantMap before = information();
    // The result is false because nobody answers there, but the switch itself stands: client and
    // settings both name the new address while the information is still the old supervisor's.
    EXPECT_FALSE(util::setSupervisor("127.0.0.2"));
    EXPECT_EQ(qtxt(vngetsupervisor()), "127.0.0.2");
    EXPECT_EQ(config::InternalConfigManager::supervisorAddress(), "127.0.0.2");
    EXPECT_EQ(information(), before);
    EXPECT_EQ(vngettimeout(), 4321);
}

TEST_F(SupervisorInformationTest, ASwitchOfTheSettingsLayerAsksTheNewSupervisorWhatItIs) {
    // The program's access: a changed override switches the client and
    // stores the new supervisor's information, the ping off this thread.
    auto access = std::make_shared<farm::InformingSupervisorAccess>();
    config::setSupervisorAccess(access);
    // Starts from the silent supervisor, so the later switch to the farm is a real change and no
    // information is stored before it.
    ASSERT_FALSE(util::setSupervisor("127.0.0.2"));
    sim().version(VnString("7.6-1"));
    QStringList announced;
    QObject listener;
    QObject::connect(config::InternalConfigManager::self(),
                     &config::InternalConfigManager::supervisorAddressUpdated, &listener,
                     [&](const QString& a) { announced.append(a); });
    int informed = 0;
    QObject::connect(config::ConfigManager::config(k::configVornSupervisorInformation).get(),
                     &config::IConfig::valueChanged, &listener, [&] { ++informed; });

    // What the settings layer does when the override setting changes.
    config::supervisorAccess()->setSupervisor(farm_);
    // The switch itself is immediate.
    EXPECT_EQ(qtxt(vngetsupervisor()), farm_);
    EXPECT_EQ(config::InternalConfigManager::supervisorAddress(), farm_);
    // The ping runs on another thread and its result is stored through this thread's event loop,
    // so the loop must turn before anything can be checked.
    vntest::spinUntil([&] { return informed > 0; }, 10000);
    EXPECT_EQ(informed, 1);
    EXPECT_EQ(information().value(k::supervisorVersion), "7.6-1");
    EXPECT_EQ(information().value(k::supervisorAddress), farm_);
    // value(0) gives an empty string when nothing was announced, so a failure is reported instead
    // of reading past the end.
    EXPECT_EQ(announced.value(0), farm_);
    EXPECT_EQ(vngettimeout(), 4321);

    // Two switches in a row: only the last one's answer is kept.
    bool lastAnswered = true;
    // lastAnswered starts as true, so the false expected below can only come from the signal.
    QObject::connect(access.get(), &farm::InformingSupervisorAccess::supervisorInformationUpdated,
                     &listener, [&](bool answered) { lastAnswered = answered; });
    int updates = 0;
    QObject::connect(access.get(), &farm::InformingSupervisorAccess::supervisorInformationUpdated,
                     &listener, [&] { ++updates; });
    // The supervisor that answers goes first and the silent one last. If the first result were not
    // dropped, there would be two updates, or one that says true.
    access->setSupervisor(farm_);
    access->setSupervisor("127.0.0.2");
    vntest::spinUntil([&] { return updates > 0; }, 10000);
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(lastAnswered);
    EXPECT_EQ(qtxt(vngetsupervisor()), "127.0.0.2");
    // The silent supervisor stored nothing, so the version from the earlier switch remains.
    EXPECT_EQ(information().value(k::supervisorVersion), "7.6-1");
    // The access is process-wide; taking it out keeps later tests from switching through it.
    config::setSupervisorAccess(nullptr);
}

struct FilterText {
    std::string name;
    std::string sign;
    std::string value;
    bool operator==(const FilterText& o) const {
        return name == o.name && sign == o.sign && value == o.value;
    }
};

// Reads only the first field of each filter, and gives an empty value for a filter without fields,
// so each filter becomes three comparable texts.
std::vector<FilterText> filtersOf(const VnQuery& query) {
    std::vector<FilterText> out;
    for (int i = 0; i < query.filters().length(); ++i) {
        const VnFilter* f = query.filters().get(i);
        const VnField* v = f->fields().length() > 0 ? f->fields().get(0) : nullptr;
        out.push_back({f->name().value(), f->sign().value(), v ? v->value().value() : ""});
    }
    return out;
}

TEST(GlobalJobFilters, LimitsByCountAndDays) {
    vntest::useMemorySettings();
    struct Case {
        QVariant jobs;
        QVariant days;
        bool byLastUpdate;
        int limit;
        std::string order;
        std::vector<FilterText> filters;
    };
    // A fixed "now" makes the bounds exact: 2 days are 172800 seconds, giving 799827200, and 1 day
    // is 86400, giving 799913600.
    const int T = 800000000;
    // Days by submit time give a closed range up to now; by last update they give a lower bound
    // only, and a strict one. An order is set only together with a count, since the limit then
    // keeps the newest. Zero, negative numbers and text that is no number mean no limit.
    const std::vector<Case> cases{
        {0, 0.0, false, 0, "", {}},
        {0, 0.0, true, 0, "", {}},
        {500, 0.0, false, 500, "id DESC", {}},
        {500, 0.0, true, 500, "lastupdate DESC", {}},
        {0,
         2.0,
         false,
         0,
         "",
         {{"timesubmit", ">=", "799827200"}, {"timesubmit", "<=", "800000000"}}},
        {0, 2.0, true, 0, "", {{"lastupdate", ">", "799827200"}}},
        {-5, -1.0, false, 0, "", {}},
        {"many", "some", false, 0, "", {}},
        {10, 1.0, true, 10, "lastupdate DESC", {{"lastupdate", ">", "799913600"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jobs.toString().toStdString() + " / " + c.days.toString().toStdString());
        config::ConfigManager::config(k::configUIJobLimitNJobs)->setValue(c.jobs);
        config::ConfigManager::config(k::configUIJobLimitNDays)->setValue(c.days);
        config::ConfigManager::config(k::configUIJobLimitLastUpdate)->setValue(c.byLastUpdate);
        VnQuery query;
        // A filter the caller had already set must survive and stay first; the limits are added
        // after it.
        query.filters().push(new VnFilter(VnString("user"), VnString("anna")));
        util::applyGlobalJobFilters(query, T);
        EXPECT_EQ(query.limit(), c.limit);
        EXPECT_EQ(std::string(query.order_by().value()), c.order);
        std::vector<FilterText> want{{"user", "=", "anna"}};
        want.insert(want.end(), c.filters.begin(), c.filters.end());
        EXPECT_TRUE(filtersOf(query) == want);
    }
}

}  // namespace
