// The motion of a farm that its users keep changing (farmsim --motion):
// every kind changes what it says, and only the kinds asked for.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "FarmSimFixture.h"
#include "farmsim/FarmMotion.h"
#include "model/VnHost.h"

namespace {

// Compares two snapshots of a simulated farm, taken before and after one step of motion restricted
// to a single kind of change. The snapshots hold plain copies of job ids, priorities, statuses and
// a count of down workers, so the first stays as it was while the step alters the state. The test
// then reduces the differences to flags and checks them against a table with one row per kind.
struct Look {
    std::set<int> ids;
    std::map<int, int> priorities;
    std::map<int, int> statuses;
    int workersDown = 0;
};

Look lookAt(FarmState& state) {
    Look look;
    for (int i = 0; i < state.jobs().length(); ++i) {
        const VnJob* job = state.jobs().get(i);
        look.ids.insert(job->id());
        look.priorities[job->id()] = job->priority();
        look.statuses[job->id()] = job->status().integervalue();
    }
    for (int i = 0; i < state.hosts().length(); ++i) {
        look.workersDown += state.hosts().get(i)->state().down() ? 1 : 0;
    }
    return look;
}

TEST(FarmMotion, EachKindChangesWhatItNamesAndNothingElse) {
    struct Case {
        const char* kinds;
        bool newIds, goneIds, priorities;
        int statuses;  // 1 changed, 0 not, -1 either (a worker going down stops its jobs)
        bool workers;
    };
    const Case cases[] = {
        {"submit", true, false, false, 0, false},   {"remove", false, true, false, 0, false},
        {"priority", false, false, true, 0, false}, {"status", false, false, false, 1, false},
        {"workers", false, false, false, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kinds);
        FarmStateOptions o = farmSimTestOptions().state;
        o.jobs = 40;
        o.workers = 10;
        // A fresh farm for each row, so that one kind's changes can't show up in the next
        // comparison.
        FarmState state(o);
        const Look before = lookAt(state);
        const int kinds = FarmMotion::kindsOf(c.kinds);
        ASSERT_NE(kinds, 0);
        FarmMotion motion(20, kinds, 7);
        EXPECT_EQ(motion.step(state, 1.0), 20);
        const Look after = lookAt(state);
        bool newIds = false;
        bool goneIds = false;
        bool priorities = false;
        bool statuses = false;
        // Submitted jobs count only here: the loop below walks the old ids, so a new job's
        // priority and status are never taken for a change.
        for (const int id : after.ids) {
            newIds = newIds || before.ids.count(id) == 0;
        }
        for (const int id : before.ids) {
            // A removed job has no entry in the later maps, where at() would throw.
            if (after.ids.count(id) == 0) {
                goneIds = true;
                continue;
            }
            priorities = priorities || before.priorities.at(id) != after.priorities.at(id);
            statuses = statuses || before.statuses.at(id) != after.statuses.at(id);
        }
        EXPECT_EQ(newIds, c.newIds);
        EXPECT_EQ(goneIds, c.goneIds);
        EXPECT_EQ(priorities, c.priorities);
        if (c.statuses >= 0) {
            EXPECT_EQ(statuses, c.statuses == 1);
        }
        EXPECT_EQ(before.workersDown != after.workersDown, c.workers);
    }
    // One unknown name voids the whole list, even beside a valid one.
    EXPECT_EQ(FarmMotion::kindsOf("submit,nonsense"), 0);
    EXPECT_EQ(FarmMotion::kindsOf("all"), FarmMotion::kAll);
}

}  // namespace
