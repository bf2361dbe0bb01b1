// The settings layer's supervisor calls against the simulated farm, over
// loopback.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "FarmSimFixture.h"
#include "SettingsTestSupport.h"
#include "api/VnApi.h"
#include "config/FarmSupervisorAccess.h"
#include "config/VnEnv.h"
#include "core/VnClient.h"
#include "core/VnDebug.h"
#include "farm/VnQt.h"
#include "farmsim/handlers/FarmBook.h"
#include "util/StringUtil.h"
#include "util/SystemUtil.h"

namespace {

using config::InternalConfigManager;

// Answers a request with a configuration that holds nothing but the flags. 262144 is 2^18, a value
// for which the settings layer reports centralized preferences as unsupported.
void centralPreferencesOff(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    VnConfig* config = new VnConfig();
    config->option("supervisor_flags", "262144");
    reply.content(config);
}

// Connects the real supervisor access to a simulated farm started afresh for each test. The client
// settings it changes are static, so TearDown has to put them back.
class FarmSupervisorAccessTest : public vntest::SettingsTest {
protected:
    void SetUp() override {
        vntest::SettingsTest::SetUp();
        farm_ = std::make_unique<FarmSimRunner>();
        // The ports written below come from the running farm. A failure here skips the test body,
        // but TearDown still runs.
        ASSERT_TRUE(farm_->started());
        const std::string folder = vntest::testHome().toStdString();
        const std::string conf = folder + "/vn.conf";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the client settings read it.
        std::ofstream(conf) << "supervisor_host = 127.0.0.1\n"
                            << "supervisor_port = " << farm_->sim().supervisorPort() << "\n"
                            << "supervisor_sub_port = " << farm_->sim().subPort() << "\n"
                            << "worker_port = " << farm_->sim().workerPort() << "\n"
                            << "client_timeout = 5000\n";
        VnClient::settings(VnString(conf.c_str()), VnEnv());
        VnClient::tempdir(VnString(folder.c_str()));
        VnClient::pause([](int) {});
        vn_debug_filename(VnString((folder + "/debug.log").c_str()), 0);
        access_ = std::make_shared<config::pack::FarmSupervisorAccess>();
        config::setSupervisorAccess(access_);
        access_->setSupervisor("127.0.0.1");
        access_->setTimeout(5000);
    }
    // Undoes the client-wide settings first, then stops the farm, and leaves the base fixture for
    // last, in the reverse order of SetUp.
    void TearDown() override {
        vn_debug_filename(VnString(), 0);
        vnsetsupervisor(VnString());
        vnsettimeout(0);
        VnClient::pause(nullptr);
        VnClient::tempdir(VnString());
        VnClient::resetSettings();
        farm_.reset();
        vntest::SettingsTest::TearDown();
    }

    std::unique_ptr<FarmSimRunner> farm_;
    std::shared_ptr<config::pack::FarmSupervisorAccess> access_;
};

TEST_F(FarmSupervisorAccessTest, CallsReachTheFarm) {
    EXPECT_EQ(InternalConfigManager::supervisorAddress(), "127.0.0.1");
    EXPECT_STREQ(vngetsupervisor().value(), "127.0.0.1");
    access_->setTimeout(45000);
    EXPECT_EQ(access_->timeout(), 45000);

    QMap<QString, QString> options;
    // The 3000 applies to this call alone; the 45000 set before must still stand afterwards.
    ASSERT_TRUE(access_->supervisorConfig(options, 3000));
    EXPECT_EQ(options.value("supervisor_port"), QString::number(farm_->sim().supervisorPort()));
    EXPECT_EQ(access_->timeout(), 45000);

    // The capability question goes through the same call.
    EXPECT_TRUE(InternalConfigManager::supportsCentralizedPreferences());
    // The first answer is remembered. Without the reset the farm would not be asked again and the
    // new handler would go unnoticed.
    InternalConfigManager::resetForTesting();
    farm_->sim().handle(111, centralPreferencesOff);
    EXPECT_FALSE(InternalConfigManager::supportsCentralizedPreferences());
    EXPECT_EQ(access_->timeout(), 45000);

    const QString user = util::username();
    EXPECT_FALSE(access_->isAdmin(user));
    {
        // The lock ends with this block, before isAdmin() puts its next question to the farm.
        auto lock = farm_->sim().lock();
        farm_->sim().ext<FarmBook>().grantAdmin(farm::toVnString(user));
    }
    EXPECT_TRUE(access_->isAdmin(user));
}

}  // namespace
