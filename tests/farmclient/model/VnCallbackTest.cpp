/*
 * Checks callback records: their language names, the trigger expression turned into events, the
 * ready flags, both packed forms, and loading a list from a sectioned text file. Each test builds
 * its own records, so the tests do not depend on each other's order.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "RecordTestUtil.h"
#include "TempFolder.h"
#include "core/VnContentRegistry.h"
#include "core/VnStringHash.h"
#include "model/VnCallback.h"
#include "model/VnCallbackList.h"
#include "model/VnEventList.h"

using namespace rectest;

namespace {

TEST(VnCallback, DefaultsAndLanguages) {
    VnCallback c;
    EXPECT_EQ(c.id(), -1);
    EXPECT_EQ(c.pid(), -1);
    EXPECT_EQ(c.maximum(), -1);
    EXPECT_EQ(c.count(), 0);
    EXPECT_EQ(c.language(), 0);
    EXPECT_EQ(c.languagestring().str(), "unknown");
    EXPECT_EQ(c.ready().str(), "0");
    EXPECT_EQ(c.sid(3), -1);
    c.pid(10);
    // With no pid set the result was -1; with pid 10 the expected 1 is the remainder of 10 divided
    // by 3.
    EXPECT_EQ(c.sid(3), 1);

    struct Row {
        int code;
        const char* name;
    } rows[] = {{1, "perl"}, {2, "python"}, {3, "tcl"},        {4, "vorn"},
                {6, "post"}, {7, "mail"},   {8, "dependency"}, {9, "auto_wrangling"}};
    for (const Row& r : rows) {
        VnCallback x;
        x.languagestring(VnString(r.name));
        EXPECT_EQ(x.language(), r.code) << r.name;
        EXPECT_EQ(x.languagestring().str(), r.name);
    }
    // Codes without a name, among them 5, the gap between 4 and 6 in the table above.
    for (int code : {0, 5, 10, -1}) {
        VnCallback x;
        x.language(code);
        EXPECT_EQ(x.languagestring().str(), "unknown") << code;
    }
    // Names match by exact case. One that does not match gives code 5 rather than the initial 0,
    // and both read back as "unknown".
    VnCallback x;
    x.languagestring(VnString("Python"));
    EXPECT_EQ(x.language(), 5);
}

TEST(VnCallback, TriggersGiveDistinctEvents) {
    VnCallback c;
    // The text names done-job-a twice and contains words that are no events, so two events are
    // added to the one already in the list: 1 + 2 = 3.
    c.triggers(VnString("done-job-a and (done-job-a or fail-work-b-fr-1) and nothing"));
    VnEventList events;
    events.push(new VnEvent());  // kept; new events come after
    c.triggers(events);
    ASSERT_EQ(events.length(), 3);
    EXPECT_EQ(events.get(0)->category(), 4);
    // A set, because the test does not fix the order of the two new events.
    std::set<std::string> names;
    for (int i = 1; i < events.length(); ++i) {
        names.insert(events.get(i)->fullname().str());
    }
    EXPECT_EQ(names, (std::set<std::string>{"done-job-a", "fail-work-b-fr-1"}));

    VnCallback none;
    none.triggers(VnString("and"));
    VnEventList empty;
    none.triggers(empty);
    EXPECT_EQ(empty.length(), 0);
}

TEST(VnCallback, ReadyFlags) {
    VnCallback c;
    // Flags are name and value pairs, with a space inside a pair and a comma between pairs.
    c.ready(VnString("a 1,b 0"));
    VnStringHash flags;
    c.ready(flags);
    ASSERT_NE(flags.get(VnString("a")), nullptr);
    ASSERT_NE(flags.get(VnString("b")), nullptr);
    EXPECT_EQ((*flags.get(VnString("a"))).str(), "1");
    EXPECT_EQ((*flags.get(VnString("b"))).str(), "0");

    // The default "0" and texts cut short hold no flag for their last name.
    for (const char* text : {"0", "", "a", "a ", "a 1,b"}) {
        VnCallback d;
        d.ready(VnString(text));
        VnStringHash h;
        d.ready(h);
        EXPECT_EQ(h.get(VnString("0")), nullptr) << text;
        EXPECT_EQ(h.get(VnString("b")), nullptr) << text;
    }
}

TEST(VnCallback, GoldenStreamAndXml) {
    VnCallback c;
    c.id(2);
    c.pid(12);
    c.code(VnString("print 1"));
    c.triggers(VnString("done-job-a"));
    c.language(VnCallback::kPython);
    c.maximum(3);
    c.count(1);
    c.user(VnString("ann"));
    c.ready(VnString("x 1,"));
    c.lastupdate(VnTime(77));
    // The time is a nested object, so t has no header; want starts with the version number 1. Its
    // fields follow the order of writing, which is not the order of their ids.
    Bytes t, want;
    t.intField(1, 77);
    want.i32(1)
        .intField(1, 2)
        .intField(10, 12)
        .strField(3, "print 1")
        .strField(6, "done-job-a")
        .intField(2, 2)
        .intField(5, 3)
        .intField(4, 1)
        .strField(9, "ann")
        .strField(8, "x 1,")
        .objField(11, 33, t);
    EXPECT_EQ(packBytes(c), want.b);
    VnCallback back;
    ASSERT_EQ(unpackBytes(back, want.b), 0);
    // Packing the decoded record again compares all its fields at once.
    EXPECT_EQ(packBytes(back), want.b);
    const std::string xml = xmlOf(c);
    size_t at = 0;
    for (const char* n : {"id", "pid", "code", "triggers", "language", "max", "count", "user",
                          "ready", "lastupdate"}) {
        // Each search starts at the previous match, so a name that comes too early is not found.
        at = xml.find("\n\t<" + std::string(n) + ">", at);
        ASSERT_NE(at, std::string::npos) << n;
    }
    VnCallbackList list;
    list.push(new VnCallback(c));
    VnCallbackList lback;
    ASSERT_EQ(unpackXml(lback, xmlOf(list)), 0);
    ASSERT_EQ(lback.length(), 1);
    EXPECT_EQ(packBytes(*lback.get(0)), want.b);
    VnPack* p = VnContentRegistry::create(47);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type(), 47);
    // The registry hands out a new object, and the caller deletes it.
    delete p;
}

TEST(VnCallbackList, LoadsSectionsWithLanguageAndCode) {
    vntest::TempFolder dir("vncallback");
    ASSERT_FALSE(dir.path().empty());
    const std::string file = dir.path() + "/callbacks.conf";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // load() reads it.
    std::ofstream(file) << "[done-job-a]\nlanguage = python\ncode = print(1)\n"
                           "[done-job-b]\nlanguage = perl\n"
                           "[done-job-c]\nlanguage = Mail\ncode = x\nmax = 4\n";
    VnCallbackList list;
    list.push(new VnCallback());
    list.load(VnString(file.c_str()));
    // One callback was there before and two sections are added: 1 + 2 = 3. The section done-job-b
    // has no code and is left out.
    ASSERT_EQ(list.length(), 3);
    EXPECT_EQ(list.get(1)->triggers().str(), "done-job-a");
    EXPECT_EQ(list.get(1)->language(), 2);
    EXPECT_EQ(list.get(1)->code().str(), "print(1)");
    EXPECT_EQ(list.get(1)->maximum(), -1);
    EXPECT_EQ(list.get(2)->triggers().str(), "done-job-c");
    // "Mail" with a capital is not a known name, so it gives 5 and not 7.
    EXPECT_EQ(list.get(2)->language(), 5);
    EXPECT_EQ(list.get(2)->maximum(), 4);

    VnCallbackList missing;
    missing.load(VnString((dir.path() + "/none.conf").c_str()));
    EXPECT_EQ(missing.length(), 0);
}

}  // namespace
