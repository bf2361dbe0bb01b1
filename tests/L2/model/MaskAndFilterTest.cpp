/*
 * Checks how status texts turn into bits of the job and worker masks, and how named values turn
 * into a single farm filter. The mask tests look at the tables from text to bit number, then store
 * and clear texts on one mask, so an expectation depends on the stores made before it. The filter
 * test runs a table of cases through buildVnFilter and compares the result with what each case
 * foresees.
 */
#include <gtest/gtest.h>

#include <memory>

#include "QtPrinters.h"
#include "api/VnField.h"
#include "api/VnFilter.h"
#include "exception/AssertionFailureError.h"
#include "model/Filter.h"
#include "model/JobStatusMask.h"
#include "model/WorkerStateMask.h"

namespace {

TEST(StatusMaskTables, GroupsAndSizes) {
    const auto& jobs = model::JobStatusMask::statusBitValueMap_;
    const auto& workers = model::WorkerStateMask::stateBitValueMap_;
    EXPECT_EQ(jobs.size(), 14);
    EXPECT_EQ(workers.size(), 7);
    // Several texts may share a bit: failed, badlogin and warning all have 1, so storing one sets
    // the others too. The two tables number independently, as registering shows with 3 and 5.
    EXPECT_EQ(jobs.value("failed"), 1);
    EXPECT_EQ(jobs.value("badlogin"), 1);
    EXPECT_EQ(jobs.value("warning"), 1);
    EXPECT_EQ(jobs.value("registering"), 3);
    EXPECT_EQ(workers.value("registering"), 5);
    EXPECT_FALSE(jobs.contains("Running"));
    EXPECT_FALSE(workers.contains("Running"));
    for (auto it = jobs.cbegin(); it != jobs.cend(); ++it) {
        EXPECT_LT(it.value(), model::JobStatusMask::kBits) << it.key().toStdString();
    }
}

TEST(JobStatusMask, StoreAndAsk) {
    model::JobStatusMask mask;
    EXPECT_TRUE(mask.isSet("running"));
    EXPECT_TRUE(mask.isSet("complete"));
    // The match is case-sensitive, and an unmatched text is not set even while the mask is still
    // empty.
    EXPECT_FALSE(mask.isSet("Running"));
    mask.store("pending", true);
    EXPECT_TRUE(mask.isSet("pending"));
    EXPECT_TRUE(mask.isSet("registering"));
    EXPECT_FALSE(mask.isSet("running"));
    mask.store("pending", false);
    // Clearing the last stored status empties the mask, which then lets running through again, as
    // a new one does.
    EXPECT_TRUE(mask.isSet("running"));
    mask.store("offline", true);
    EXPECT_TRUE(mask.bitmask().none());
    mask.store("failed", true);
    EXPECT_TRUE(mask.isSet("warning"));

    model::JobStatusMask badlogin;
    badlogin.store("badlogin", true);
    model::JobStatusMask running;
    running.store("running", true);
    EXPECT_TRUE(mask.masksIntersect(badlogin));
    EXPECT_FALSE(mask.masksIntersect(running));
    // An empty mask intersects nothing, although isSet answers true for running on it.
    EXPECT_FALSE(mask.masksIntersect(model::JobStatusMask()));
}

TEST(WorkerStateMask, StoreAndAsk) {
    model::WorkerStateMask mask;
    EXPECT_TRUE(mask.isSet("idle"));
    EXPECT_TRUE(mask.isSet("offline"));
    mask.store("down", true);
    EXPECT_TRUE(mask.isSet("down"));
    EXPECT_FALSE(mask.isSet("idle"));
    // Unlike idle, offline still counts as set once another state is stored, yet storing it
    // throws.
    EXPECT_TRUE(mask.isSet("offline"));
    EXPECT_THROW(mask.store("offline", true), exception::AssertionFailureError);
    mask.store("down", false);
    EXPECT_TRUE(mask.isSet("idle"));
}

struct BuiltField {
    std::string value;
    std::string sign;
};

struct FilterCase {
    const char* name;
    model::Filter filter;
    // False means buildVnFilter gives null; the members after this one are then not compared.
    bool built;
    std::string farmName;
    std::string farmSign;
    std::vector<BuiltField> values;
};

TEST(FarmFilterBuilder, BuildsOneFarmFilter) {
    model::Filter twoFields("user", " ILIKE ", "a");
    twoFields.addField("status", "b");
    // The value "1" goes with the empty name and is dropped with it, leaving only "7" under
    // priority.
    model::Filter skipped("", ">=", "1");
    skipped.addField("priority", "7");
    const FilterCase cases[] = {
        {"default", model::Filter(), false, "", "", {}},
        {"only an empty name", model::Filter("", "=", "x"), false, "", "", {}},
        {"range end",
         model::Filter("priority", ">=", "50"),
         true,
         "priority",
         ">=",
         {{"50", ">="}}},
        {"sign character taken off",
         model::Filter("priority", "<=", ">5"),
         true,
         "priority",
         "<=",
         {{"5", "<="}}},
        {"last name wins",
         twoFields,
         true,
         "status",
         " ILIKE ",
         {{"a", " ILIKE "}, {"b", " ILIKE "}}},
        {"empty names skipped", skipped, true, "priority", ">=", {{"7", ">="}}},
        {"utf-8 text",
         model::Filter("name", "=", QString::fromUtf8("r\xc3\xa9sum\xc3\xa9")),
         true,
         "name",
         "=",
         {{"r\xc3\xa9sum\xc3\xa9", "="}}},
    };
    for (const FilterCase& c : cases) {
        std::unique_ptr<VnFilter> built(c.filter.buildVnFilter());
        ASSERT_EQ(built != nullptr, c.built) << c.name;
        if (!built) {
            continue;
        }
        EXPECT_EQ(std::string(built->name().value()), c.farmName) << c.name;
        EXPECT_EQ(std::string(built->sign().value()), c.farmSign) << c.name;
        // Stops the test on a wrong length, since the loop below indexes c.values by the built
        // filter's length.
        ASSERT_EQ(built->fields().length(), static_cast<int>(c.values.size())) << c.name;
        for (int i = 0; i < built->fields().length(); ++i) {
            EXPECT_EQ(std::string(built->fields().get(i)->value().value()), c.values[i].value)
                << c.name;
            EXPECT_EQ(std::string(built->fields().get(i)->sign().value()), c.values[i].sign)
                << c.name;
        }
    }
}

}  // namespace
