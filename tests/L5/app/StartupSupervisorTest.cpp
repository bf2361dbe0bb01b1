// Start-up's judgement of the supervisor: the version rule, the refusal of
// an old supervisor, the not-found dialog and the slow-contact notice,
// against the simulated farm.

#include <gtest/gtest.h>

#include <QSplashScreen>
#include <QThread>
#include <QtConcurrent>

#include "ClientFarmFixture.h"
#include "EventLoopHelpers.h"
#include "ModalAnswers.h"
#include "PrivateHome.h"
#include "app/Startup.h"
#include "config/ConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "type/ValueTypes.h"
#include "version/Version.h"

namespace {

// Checks the version rule on plain strings first, then runs the supervisor contact against a
// simulated farm that reports the version held in version_. In the farm tests the splash messages
// gather in splashTexts_, while ModalAnswers answers the dialogs and records them. An empty
// ExitStatus means start-up goes on; a value is the status to end with. The settings outlive a
// single test, so the fixture resets the two that steer the contact.
TEST(SupervisorVersion, ReadsMajorAndMinorAsIntegers) {
    struct Row {
        const char* text;
        bool parses;
        int major;
        int minor;
    };
    // The dash after the minor is required but the text behind it is not: "7.5" fails and "7.5-"
    // parses. "7.10-1" gives minor 10, not 1, and 99999999999 does not fit a 32-bit int, so it is
    // refused rather than wrapped.
    const Row rows[] = {
        {"7.5-0", true, 7, 5},  {"7.10-1", true, 7, 10}, {"12.0-beta", true, 12, 0},
        {"7.5", false, 0, 0},   {"7.5-", true, 7, 5},    {" 7.5-0", false, 0, 0},
        {"7.x-1", false, 0, 0}, {"", false, 0, 0},       {"99999999999.1-0", false, 0, 0},
    };
    for (const Row& row : rows) {
        const auto v = app::parseSupervisorVersion(QString::fromLatin1(row.text));
        EXPECT_EQ(v.has_value(), row.parses) << row.text;
        // Looks into the optional only when it holds a value; a row that parsed against
        // expectation has already failed above.
        if (v && row.parses) {
            EXPECT_EQ(v->major, row.major) << row.text;
            EXPECT_EQ(v->minor, row.minor) << row.text;
        }
    }
}

TEST(SupervisorVersion, NewerReleasesWithTwoDigitMinorsAreAccepted) {
    using V = app::SupervisorVerdict;
    struct Row {
        const char* version;
        V verdict;
    };
    // Major is compared before minor, both as integers: 7.10 passes because 10 is above 5, while
    // 6.99 fails because 6 is below 7, whatever its minor. Text that does not parse counts as not
    // found, and so does 0.9-1, although it has the right form; 1.0-0 is already a supervisor,
    // only too old.
    const Row rows[] = {
        {"7.5-0", V::Accepted},     {"7.10-1", V::Accepted},    {"7.6-3", V::Accepted},
        {"8.0-0", V::Accepted},     {"7.4-9", V::Incompatible}, {"6.99-1", V::Incompatible},
        {"1.0-0", V::Incompatible}, {"7.5", V::NotFound},       {"0.9-1", V::NotFound},
        {"garbage", V::NotFound},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(app::judgeSupervisor({{"version", QString::fromLatin1(row.version)}}),
                  row.verdict)
            << row.version;
    }
    // An answer without a version is judged like no answer at all.
    EXPECT_EQ(app::judgeSupervisor({}), V::NotFound);
    EXPECT_EQ(app::judgeSupervisor({{"address", "farm"}}), V::NotFound);
}

class StartupFarmTest : public ClientFarmTest {
protected:
    void SetUp() override {
        ClientFarmTest::SetUp();
        // What an earlier test's supervisor said of itself is not this
        // farm's answer (one process runs every test).
        config::ConfigManager::config(config::constants::configVornSupervisorInformation)
            ->setValue(QVariant(QVariantMap()), false);
        // Nor an override an earlier test confirmed.
        config::ConfigManager::config(config::constants::configVornOverrideSupervisor)
            ->setValue(QVariant::fromValue(ChoiceValue()), false);
    }
    // Reads version_ at the moment of the call, so a derived fixture assigns version_ first and
    // then calls this one.
    void configure(FarmSimOptions& o) override { o.version = VnString(version_); }
    const char* version_ = "7.5-0";

    // Never cleared within a test: after two calls of contact() it holds the messages of both.
    QStringList splashTexts_;
    // Runs the whole supervisor step with a splash screen of its own, connected beforehand so that
    // the first message is caught too.
    app::ExitStatus contact() {
        QSplashScreen splash;
        QObject::connect(&splash, &QSplashScreen::messageChanged,
                         [this](const QString& text) { splashTexts_ << text; });
        return util::configureSupervisor(*qApp, splash);
    }
    // In the result, second is the supervisor chosen and first holds the names to choose from,
    // where a name should stand only once.
    static ChoiceValue overrideChoice() {
        return config::ConfigManager::config(config::constants::configVornOverrideSupervisor)
            ->value()
            .value<ChoiceValue>();
    }
};

class OldSupervisorTest : public StartupFarmTest {
protected:
    void configure(FarmSimOptions& o) override {
        // The nearest minor below the limit of 7.5; the 9 after the dash does not help it.
        version_ = "7.4-9";
        StartupFarmTest::configure(o);
    }
};

TEST_F(OldSupervisorTest, IsRefusedWithStatusOne) {
    vntest::ModalAnswers answers;
    const app::ExitStatus status = contact();
    // Stops the test here if start-up would go on, since the next line dereferences the status.
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    ASSERT_EQ(answers.seen().size(), 1);
    // A recorded dialog reads as title, a bar, then its text.
    EXPECT_EQ(answers.seen().at(0).toStdString(),
              "Incompatible supervisor|VornUI only works with supervisors version 7.5 and later.");
    EXPECT_TRUE(splashTexts_.contains("Connecting to supervisor..."));
}

class NewerSupervisorTest : public StartupFarmTest {
protected:
    void configure(FarmSimOptions& o) override {
        version_ = "7.10-1";
        StartupFarmTest::configure(o);
    }
};

TEST_F(NewerSupervisorTest, TwoDigitMinorIsAccepted) {
    vntest::ModalAnswers answers;
    EXPECT_FALSE(contact().has_value());
    EXPECT_TRUE(answers.seen().isEmpty()) << answers.seen().join("\n").toStdString();
    EXPECT_EQ(config::ConfigManager::config(config::constants::configVornSupervisorInformation)
                  ->value()
                  .toMap()
                  .value("version")
                  .toString(),
              QStringLiteral("7.10-1"));
}

TEST_F(StartupFarmTest, CurrentSupervisorIsAccepted) {
    vntest::ModalAnswers answers;
    EXPECT_FALSE(contact().has_value());
    EXPECT_TRUE(answers.seen().isEmpty());
}

TEST_F(StartupFarmTest, TheVersionTextLeavesHostAndReleaseInTheSetting) {
    vntest::ModalAnswers answers;
    ASSERT_FALSE(contact().has_value());
    auto setting =
        config::ConfigManager::config(config::constants::configVornSupervisorInformation);
    const QString address = setting->value().toMap().value("address").toString();
    ASSERT_FALSE(address.isEmpty());
    // Answers only for the address stored in the setting, so "farm-sup" can appear only if that
    // very address was looked up.
    version::util::setHostLookup(
        [address](const QString& asked) { return asked == address ? "farm-sup" : QString(); });
    // Reads the setting anew at each call, because versionString() writes the host name and
    // release into it as a side effect.
    auto hostAndRelease = [&] {
        const QVariantMap info = setting->value().toMap();
        return info.value("hostname").toString() + "|" + info.value("releaseString").toString();
    };
    // On the GUI thread, as the fatal-error dialog asks.
    EXPECT_EQ(version::versionString().toStdString(), ("7.5-2-23286 [Supervisor 7.5-0: farm-sup]"));
    EXPECT_EQ(hostAndRelease(), "farm-sup|7.5-2");

    // On the pool, as the window's title is built, for another host name.
    setting->setValue(QVariant(QVariantMap{{"address", address}, {"version", "7.5-0"}}), false);
    // The map set above no longer has a host name or release, and the lookup now gives another
    // name, so values left from the first round cannot satisfy the wait below.
    version::util::setHostLookup([](const QString&) { return QStringLiteral("farm-sup-2"); });
    QFuture<QString> title = QtConcurrent::run([] { return version::versionString(); });
    // Polls the setting for up to 10 s before result() is called, which blocks this thread until
    // the pool's task has ended.
    EXPECT_TRUE(vntest::spinUntil([&] { return hostAndRelease() == "farm-sup-2|7.5-2"; }, 10000))
        << hostAndRelease().toStdString();
    EXPECT_EQ(title.result(), "7.5-2-23286 [Supervisor 7.5-0: farm-sup-2]");
    version::util::setHostLookup({});
}

TEST_F(StartupFarmTest, UnreachableSupervisorAsksAndEndsWithStatusOne) {
    farmGone();
    vnsettimeout(500);
    // No answer is planned, so the dialog counts as cancelled.
    vntest::ModalAnswers answers;
    const app::ExitStatus status = contact();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    ASSERT_EQ(answers.seen().size(), 1);
    EXPECT_TRUE(answers.seen().at(0).startsWith(
        "Supervisor not found|The Vorn! Supervisor was not found.\n\nYou can enter a new "
        "supervisor address below"))
        << answers.seen().at(0).toStdString();
    // Cancelled: the override is left as it was.
    EXPECT_EQ(overrideChoice().second, QString());
}

TEST_F(StartupFarmTest, ConfirmedSupervisorBecomesTheOverrideOnce) {
    // "farm-b" is looked up as the farm's loopback address, never by a name
    // server; the farm is gone, so nobody answers there either.
    resolveHostsToFarm();
    farmGone();
    vnsettimeout(500);
    {
        vntest::ModalAnswers answers;
        // Two dialogs follow each other: the first takes the new address, the second only
        // announces the restart.
        answers.plan({true, "farm-b"});
        answers.plan({true, ""});
        // A missing status becomes 0 here and fails the comparison, so going on is not mistaken
        // for ending with 1.
        EXPECT_EQ(contact().value_or(0), 1);
        ASSERT_EQ(answers.seen().size(), 2);
        EXPECT_EQ(answers.seen().at(1).toStdString(),
                  "Please restart the Vorn! UI|The supervisor override is now set to farm-b. The "
                  "Vorn! UI will now close, please restart it to use the new supervisor.");
    }
    EXPECT_EQ(overrideChoice().second, QStringLiteral("farm-b"));
    const int before = overrideChoice().first.count("farm-b");
    EXPECT_EQ(before, 1);
    {
        // The next start tries farm-b (unreachable too) and the user confirms
        // the same name: no second copy.
        vntest::ModalAnswers answers;
        answers.plan({true, "farm-b"});
        answers.plan({true, ""});
        EXPECT_EQ(contact().value_or(0), 1);
        ASSERT_FALSE(answers.seen().isEmpty());
        // The dialog's input field is already filled with the override saved in the first round.
        EXPECT_TRUE(answers.seen().at(0).endsWith("|value=farm-b"))
            << answers.seen().at(0).toStdString();
    }
    EXPECT_EQ(overrideChoice().first.count("farm-b"), 1);
    // Comes from the second contact, as no override was set at the first.
    EXPECT_TRUE(splashTexts_.contains("Overriding supervisor to farm-b..."));
}

// The notice's threshold is 3000 ms in the program; the ping itself gives
// up after 3000 ms, so the test uses a shorter threshold to see the notice
// while the farm still holds the answer back.
TEST_F(StartupFarmTest, SlowContactShowsTheNoticeOnce) {
    // Holds the request for 1500 ms and then leaves it unanswered. That is well past the 500 ms
    // threshold passed below and within the ping's 3000 ms, so the notice falls due while the
    // contact is still waiting.
    sim().handle(400, [](FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
        QThread::msleep(1500);
        reply.tag(FarmSim::kNoReply);
    });
    QSplashScreen splash;
    QObject::connect(&splash, &QSplashScreen::messageChanged,
                     [this](const QString& text) { splashTexts_ << text; });
    // Called directly because contact() has no way to pass a threshold.
    app::contactSupervisor(splash, 500);
    const QString notice =
        QStringLiteral("It's taking an unusually long time to connect to supervisor ...");
    EXPECT_EQ(splashTexts_.count(notice), 1) << splashTexts_.join("\n").toStdString();
}

TEST_F(StartupFarmTest, QuickContactShowsNoNotice) {
    QSplashScreen splash;
    QObject::connect(&splash, &QSplashScreen::messageChanged,
                     [this](const QString& text) { splashTexts_ << text; });
    app::contactSupervisor(splash);
    // Compares the whole list, so any additional message fails the test, not just the notice.
    EXPECT_EQ(splashTexts_, QStringList{"Connecting to supervisor..."});
}

}  // namespace
