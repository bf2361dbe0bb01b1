/*
 * Checks event records: the category codes with their words and bits, the constructors, the
 * parsing and writing of full names, and both packed forms. An event has two text forms that the
 * tests keep apart: fullname() uses the job's label, while effectivename() uses its numeric id.
 * The name table feeds each text through the constructor and writes it back, so one row covers
 * both directions.
 */
#include <gtest/gtest.h>

#include <string>

#include "RecordTestUtil.h"
#include "core/VnContentRegistry.h"
#include "model/VnEvent.h"
#include "model/VnEventList.h"

using namespace rectest;

namespace {

TEST(VnEvent, CategoryTable) {
    struct Row {
        int code;
        const char* word;  // "unknown" for codes without one
        int bit;
        bool global;
        bool parsable;
    } rows[] = {
        {0, "job", 1, false, true},
        {1, "subjob", 2, false, true},
        {2, "work", 4, false, true},
        {4, "unknown", 0, false, false},
        {5, "variable", 32, false, true},
        {6, "client", 64, false, true},
        {8, "time", 128, false, true},
        {16, "repeat", 256, false, true},
        {32, "unknown", 0, false, false},
        {128, "global", 1024, true, true},
        {136, "globaltime", 2048, true, true},
        {152, "globalrepeat", 4096, true, true},
        {3, "unknown", 0, false, false},
        {200, "unknown", 0, true, false},
    };
    // Each code is tried both ways: from code to word on one event, and from word to code on
    // another. A word that cannot be parsed gives category 4, whatever code the row has. Code 200
    // shows that being global does not need a known word.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        VnEvent e;
        e.category(r.code);
        EXPECT_EQ(e.categorystring().str(), r.word);
        EXPECT_EQ(e.categorybit(), r.bit);
        EXPECT_EQ(e.isglobal(), r.global);
        VnEvent p;
        p.categorystring(VnString(r.word));
        EXPECT_EQ(p.category(), r.parsable ? r.code : 4);
        EXPECT_EQ(VnEvent::isvalid(VnString((std::string("x-") + r.word).c_str())), r.parsable);
    }
    // Category words match by exact case.
    EXPECT_FALSE(VnEvent::isvalid("done-JOB-render"));
    // The host category exists as a code but is not accepted in a text.
    EXPECT_FALSE(VnEvent::isvalid("done-host-a-b"));
    EXPECT_FALSE(VnEvent::isvalid("nodash"));
    // An empty name in front of the dash is allowed.
    EXPECT_TRUE(VnEvent::isvalid("-job"));
}

TEST(VnEvent, DefaultsAndConstructors) {
    VnEvent e;
    EXPECT_EQ(e.category(), 4);
    EXPECT_EQ(e.categorystring().str(), "unknown");
    EXPECT_EQ(e.categorybit(), 0);
    EXPECT_FALSE(e.isglobal());
    EXPECT_EQ(e.id(), 0);
    EXPECT_EQ(e.pid(), -1);
    EXPECT_EQ(e.pgrp(), -1);
    EXPECT_EQ(e.jobid(), -1);
    EXPECT_EQ(e.subid(), -1);
    EXPECT_EQ(e.interval(), -1);
    EXPECT_EQ(e.callback(), -1);
    EXPECT_EQ(e.sid(4), -1);

    VnEvent j(5, VnString("done"));
    EXPECT_EQ(j.category(), 0);
    EXPECT_EQ(j.effectivename().str(), "done-job-5");
    // The type of the second argument picks the category: a number makes a subjob event, a string
    // makes a work event.
    VnEvent sj(5, 2, VnString("done"));
    EXPECT_EQ(sj.category(), 1);
    EXPECT_EQ(sj.effectivename().str(), "done-subjob-5-2");
    VnEvent w(5, VnString("fr-1"), VnString("done"));
    EXPECT_EQ(w.category(), 2);
    EXPECT_EQ(w.workid().str(), "fr-1");
    EXPECT_EQ(w.effectivename().str(), "done-work-5-fr-1");

    // pgrp is local: neither copied nor sent.
    w.pgrp(9);
    w.pid(14);
    VnEvent c(w);
    EXPECT_EQ(c.pgrp(), -1);
    EXPECT_EQ(c.pid(), 14);
    // The expected 2 is the remainder of pid 14 divided by 4.
    EXPECT_EQ(c.sid(4), 2);
    VnEvent a;
    // Assignment keeps the target's own value of 3, while the copy constructed above fell back to
    // -1.
    a.pgrp(3);
    a = w;
    EXPECT_EQ(a.pgrp(), 3);
}

TEST(VnEvent, FullNames) {
    struct Row {
        const char* text;
        const char* name;
        int category;
        const char* label;
        const char* textid;
        int subid;
        int start;
        int interval;
        const char* written;  // null: same as text
    } rows[] = {
        {"done-job-render", "done", 0, "render", "", -1, 0, -1, nullptr},
        {"done-work-render-fr-1-2", "done", 2, "render", "fr-1-2", -1, 0, -1, nullptr},
        {"done-subjob-render", "done", 1, "render", "", -2, 0, -1, "done-subjob-render-*"},
        {"done-subjob-render-3", "done", 1, "render", "", 3, 0, -1, nullptr},
        {"tick-globalrepeat-60-300", "tick", 152, "", "", -1, 60, 300, nullptr},
        {"tick-globaltime-60", "tick", 136, "", "", -1, 60, -1, nullptr},
        {"x-global", "x", 128, "", "", -1, 0, -1, nullptr},
        {"set-variable-render-frame", "set", 5, "render", "frame", -1, 0, -1, nullptr},
        {"at-time-render-7", "at", 8, "render", "", -1, 7, -1, nullptr},
        {"ev-repeat-render", "ev", 16, "render", "", -1, 0, 0, "ev-repeat-render-0-0"},
        {"hi-client-render", "hi", 6, "render", "", -1, 0, -1, nullptr},
        {"done-JOB-render", "done", 4, "", "", -1, 0, -1, "done-"},
        {"done-host-a-b", "done", 4, "", "", -1, 0, -1, "done-"},
        {"nodash", "nodash", 4, "", "", -1, 0, -1, "nodash-"},
        {"-job-", "", 0, "", "", -1, 0, -1, nullptr},
    };
    // The rows show the edges of parsing. A work id takes the whole rest of the text, so "fr-1-2"
    // keeps its dashes. A subjob event without a number gets subid -2, written as "*". A repeat
    // event without numbers gets 0 for both, which are then written out. The global kinds have no
    // label, so their numbers follow the category directly. A text with an unusable category keeps
    // only its name and is written as the name and a dash.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        VnEvent e(VnString(r.text));
        EXPECT_EQ(e.name().str(), r.name);
        EXPECT_EQ(e.category(), r.category);
        EXPECT_EQ(e.label().str(), r.label);
        EXPECT_EQ(e.workid().str(), r.textid);
        EXPECT_EQ(e.subid(), r.subid);
        EXPECT_EQ(e.start(), r.start);
        EXPECT_EQ(e.interval(), r.interval);
        EXPECT_EQ(e.fullname().str(), r.written ? r.written : r.text);
    }
    // A subid of -1 is written as a number, unlike -2: the two dashes are the separator and the
    // minus sign.
    VnEvent sj(1, -1, VnString("a"));
    sj.label(VnString("L"));
    EXPECT_EQ(sj.fullname().str(), "a-subjob-L--1");
    // A host event can be built field by field and written as a full name, although that text
    // would not parse back. Its effective name has only the name and a dash.
    VnEvent host;
    host.category(VnEvent::kHost);
    host.name(VnString("up"));
    host.label(VnString("L"));
    host.hostid(VnString("node7"));
    EXPECT_EQ(host.fullname().str(), "up-host-L-node7");
    EXPECT_EQ(host.effectivename().str(), "up-");
}

TEST(VnEvent, GoldenWireAndXml) {
    VnEvent e(VnString("done-work-render-fr1"));
    e.jobid(7);
    e.extra(VnString("x"));
    e.flag(2);
    e.callback(3);
    e.pid(8);
    e.id(9);
    Bytes want;
    // The ids stand in the order of writing, so the label, with id 11, comes second. Fields left
    // at their defaults are written too, such as subid -1 and interval -1.
    want.i32(1)
        .intField(1, 2)
        .strField(11, "render")
        .intField(2, 7)
        .intField(3, -1)
        .strField(4, "fr1")
        .strField(8, "done")
        .strField(7, "x")
        .intField(5, 0)
        .intField(6, -1)
        .intField(9, 2)
        .intField(10, 3)
        .intField(12, 8)
        .intField(13, 9);
    EXPECT_EQ(packBytes(e), want.b);
    VnEvent back;
    // Set before decoding: the stream has no field for it, so 5 must still be there afterwards.
    back.pgrp(5);
    ASSERT_EQ(unpackBytes(back, want.b), 0);
    EXPECT_EQ(back.fullname().str(), "done-work-render-fr1");
    EXPECT_EQ(back.id(), 9);
    EXPECT_EQ(back.pgrp(), 5);

    // Compares the entire text, so the tabs, line breaks and the missing final newline count as
    // well as the order of the elements.
    EXPECT_EQ(xmlOf(e),
              "<version>1</version>\n<object type = 'event'>\n"
              "\t<category>2</category>\n\t<label>render</label>\n\t<job_id>7</job_id>\n"
              "\t<sub_id>-1</sub_id>\n\t<text_id>fr1</text_id>\n\t<name>done</name>\n"
              "\t<extra>x</extra>\n\t<start>0</start>\n\t<interval>-1</interval>\n"
              "\t<flag>2</flag>\n\t<callback>3</callback>\n\t<pid>8</pid>\n\t<id>9</id>\n"
              "</object>");
    VnEventList list;
    list.push(new VnEvent(e));
    VnEventList lback;
    ASSERT_EQ(unpackXml(lback, xmlOf(list)), 0);
    ASSERT_EQ(lback.length(), 1);
    // The job id 7 stands where fullname() has the label "render", so this also shows that the id
    // survived the XML.
    EXPECT_EQ(lback.get(0)->effectivename().str(), "done-work-7-fr1");

    // Both codes must be registered, and each must give an object that reports the same code.
    for (int code : {16, 17}) {
        VnPack* p = VnContentRegistry::create(code);
        ASSERT_NE(p, nullptr) << code;
        EXPECT_EQ(p->type(), code);
        delete p;
    }
}

}  // namespace
