/*
 * Drives the client's user list, administrator question and preference calls against a simulated
 * supervisor and checks what they return, the text they write to stderr and the reason they leave
 * in vnerror(). A test changes the farm's state, or swaps one request's handler through
 * sim().handle(), then makes the call and compares the result. Handlers read shared data under the
 * farm's lock, so a test takes that lock for its own access and lets it go before it calls the
 * client. farmGone() comes last in a test, since the calls before it need a supervisor that
 * answers.
 */
#include <gtest/gtest.h>

#include "SupervisorFarmFixture.h"
#include "api/VnApiPrefs.h"
#include "model/VnValue.h"

namespace {

// Points at a value on the running test's stack, and must be set before the handler that reads it
// is installed.
VnValue* gAnswer = nullptr;
void answer(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    // A fresh copy for every reply lets the test keep its own value and change it between
    // requests.
    reply.content(new VnValue(*gAnswer));
}
// Replies with a list where vnisadmin() expects a single value.
void prefsForeign(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    reply.content(new VnStringList());
}

// The user is a VnString so that a case can pass an empty one, as the studio tier does.
VnPreference pref(const char* type, const char* path, const char* value, const char* tier,
                  const VnString& user) {
    VnPreference p;
    p.preftype(type);
    p.entity_path(path);
    p.entity_value(value);
    p.tier(tier);
    p.user(user);
    return p;
}

std::string field(const VnDbRow& row, const char* name) {
    for (int i = 0; i < row.length(); ++i) {
        if (row.get(i) != nullptr && row.get(i)->name().str() == name) {
            return row.get(i)->data().str();
        }
    }
    return "<none>";
}

}  // namespace

class VnApiPrefsTest : public SupervisorFarmTest {};

TEST_F(VnApiPrefsTest, UsersArriveWithRightsAndGroups) {
    VnAccessList users;
    ASSERT_TRUE(vnusers(users));
    std::vector<VnString> names;
    {
        auto lock = sim().lock();
        names = sim().state().users();
    }
    ASSERT_EQ(users.length(), static_cast<int>(names.size()));
    int admins = 0;
    for (int i = 0; i < users.length(); ++i) {
        const VnAccess* a = users.get(i);
        // Just the farm's first user may carry the administrator bit, and the count after the loop
        // proves there is exactly one.
        if (a->access() & FarmBook::kAdminBit) {
            ++admins;
            EXPECT_EQ(a->name().str(), names[0].str());
        }
        ASSERT_EQ(a->groupaccess().length(), 1) << a->name().str();
        EXPECT_EQ(a->groupaccess().get(0)->fullname().str(),
                  std::to_string(FarmBook::kUserBits) + ":artists");
    }
    EXPECT_EQ(admins, 1);

    // vnusers() does not clear the list it is given: with 3 users, the second call leaves 6
    // entries. vn_get_preferences() behaves the other way and replaces the rows.
    ASSERT_TRUE(vnusers(users));
    EXPECT_EQ(users.length(), 2 * static_cast<int>(names.size())) << "appended";
}

TEST_F(VnApiPrefsTest, AdministratorQuestionIsTrueOnlyForTheValueOne) {
    VnString first;
    {
        auto lock = sim().lock();
        first = sim().state().users()[0];
    }
    EXPECT_TRUE(vnisadmin(first));
    EXPECT_FALSE(vnisadmin(user()));
    beAdmin();
    EXPECT_TRUE(vnisadmin(user()));

    VnValue value;
    gAnswer = &value;
    sim().handle(117, answer);
    // The reply is compared as a whole text. "11" would pass a test of the first character, and "
    // 1" would pass a conversion to a number.
    for (const char* text : {"0", "yes", "", "11", " 1"}) {
        {
            auto lock = sim().lock();  // handlers read it under the farm's lock
            value.value(text);
        }
        EXPECT_FALSE(vnisadmin(user())) << "value '" << text << "'";
    }
    {
        auto lock = sim().lock();
        value.value("1");
    }
    EXPECT_TRUE(vnisadmin(user()));

    // A reply of the wrong kind counts as "no", and its stderr text differs from that of an
    // unreachable supervisor.
    sim().handle(117, prefsForeign);
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(vnisadmin(user())); }),
              "ERROR: list object returned invalid. - 55\n");
    farmGone();
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(vnisadmin(user())); }),
              "ERROR: unable to contact supervisor.\n");
}

TEST_F(VnApiPrefsTest, PreferencesAreWrittenReadAndDeleted) {
    VnPreference layout = pref("layout", "/ui/main", "{\"dock\":1}", "user", user());
    ASSERT_TRUE(vn_set_preference(layout));
    VnPreference theme = pref("theme", "/ui", "dark", "user", user());
    ASSERT_TRUE(vn_set_preference(theme));
    // Type, path, tier and user stay the same and just the value changes, so two rows are expected
    // below, not three.
    layout.entity_value("{\"dock\":2}");
    ASSERT_TRUE(vn_set_preference(layout)) << "a second write replaces the row";

    VnPreference pattern;
    // Fields left unset in the pattern do not restrict the result: the user alone finds both rows,
    // and adding the type "theme" leaves one.
    pattern.user(user());
    VnDbRows rows;
    // A stale row, to prove that the call empties the list first.
    rows.push(new VnDbRow());
    ASSERT_TRUE(vn_get_preferences(pattern, rows));
    ASSERT_EQ(rows.length(), 2) << "the list holds only the reply's rows";
    EXPECT_EQ(field(*rows.get(0), "type"), "layout");
    EXPECT_EQ(field(*rows.get(0), "entity_value"), "{\"dock\":2}");
    EXPECT_EQ(field(*rows.get(1), "entity_value"), "dark");

    pattern.preftype("theme");
    ASSERT_TRUE(vn_get_preferences(pattern, rows));
    ASSERT_EQ(rows.length(), 1);

    ASSERT_TRUE(vn_delete_preference(theme));
    // Finding nothing is a success with zero rows, not an error.
    ASSERT_TRUE(vn_get_preferences(pattern, rows));
    EXPECT_EQ(rows.length(), 0);
}

TEST_F(VnApiPrefsTest, PreferenceErrorsAreFailuresWithTheSupervisorsReason) {
    struct Case {
        VnPreference p;
        bool remove;
        const char* reason;
    } cases[] = {
        {pref("layout", "/ui", "x", "user", VnString("somebody_else")), false,
         "preference belongs to another user"},
        {pref("layout", "/ui", "x", "studio", VnString()), false,
         "only an administrator sets preferences of all users"},
        {pref("layout", "/ui", "x", "user", user()), true, "no such preference"},
        {pref("", "/ui", "x", "user", user()), false, "preference type missing"},
    };
    for (Case& c : cases) {
        // Clears the reason left by the case before, which could otherwise satisfy the checks
        // below.
        vnerror().copy(VnError());
        const std::string err = stderrOf([&] {
            EXPECT_FALSE(c.remove ? vn_delete_preference(c.p) : vn_set_preference(c.p)) << c.reason;
        });
        // A refusal by the supervisor is told through vnerror() alone, while a failed connection
        // is written to stderr.
        EXPECT_EQ(err, "");
        EXPECT_EQ(vnerror().integervalue(), 100000);
        EXPECT_EQ(vnerror().value().str(), c.reason);
    }

    // An administrator writes the studio level.
    beAdmin();
    // The same record was refused above for an ordinary user, so keep the studio case at index 1.
    EXPECT_TRUE(vn_set_preference(cases[1].p));
}

TEST_F(VnApiPrefsTest, UnreachableSupervisorEmptiesTheRowsAndSaysSo) {
    VnPreference pattern;
    VnDbRows rows;
    // The stale row must go even when the call fails, so a caller cannot take old rows for an
    // answer.
    rows.push(new VnDbRow());
    farmGone();
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(vn_get_preferences(pattern, rows)); }),
              "ERROR: unable to contact supervisor.\n");
    EXPECT_EQ(rows.length(), 0);
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(vn_set_preference(pattern)); }),
              "ERROR: unable to contact supervisor.\n");
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(vn_delete_preference(pattern)); }),
              "ERROR: unable to contact supervisor.\n");
    VnAccessList users;
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(vnusers(users)); }),
              "ERROR: unable to contact supervisor.\n");
}
