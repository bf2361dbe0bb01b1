/*
 * Tests job graphs from their nodes and links up to the jobs they compile into. A graph holds
 * nodes, each wrapping a job with a position, and links that join two jobs by label. One group of
 * tests pins the binary and XML forms, deep copying, and what the reader does with mismatched or
 * very deeply nested input. The other runs compile(), which appends one job per node to a caller's
 * list, fills unset settings from the graph and turns links into dependency text. The helpers
 * below build the nodes and links that most graph tests push.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunWireBytes.h"
#include "model/VnJob.h"
#include "model/VnJobGraph.h"
#include "model/VnJobLabelHash.h"
#include "model/VnJobList.h"

using namespace runwire;

namespace {

// Returns a heap node for the caller to push into a graph. The default priority of -1 counts as
// unset, so compile() replaces it with the graph's priority, while a value such as 5 is kept.
VnJobNode* node(const char* label, int priority = -1, int x = 0, int y = 0) {
    VnJobNode* n = new VnJobNode();
    n->job().label(VnString(label));
    n->job().priority(priority);
    n->x(x);
    n->y(y);
    return n;
}

// Labels are plain text and are not checked against any node, so a test can build a link to a
// label that does not exist.
VnJobLink* link(const char* start, const char* end) {
    VnJobLink* l = new VnJobLink();
    l->startlabel(VnString(start));
    l->endlabel(VnString(end));
    return l;
}

// Top-level XML elements in the order they are written, which matches the field order of the
// binary stream. Its size also serves as the expected element count, so a new graph field needs an
// entry here.
const std::vector<std::string> kGraphXml = {
    "job_list",     "job_link_list", "priority",     "local_order", "global_order",
    "user",         "domain",        "name",         "cpus",        "cluster",
    "requirements", "reservations",  "restrictions", "groups",      "hosts",
    "queue",        "flags",         "account",      "pgrp"};

TEST(VnJobNode, DefaultsStreamAndCopy) {
    // The text passed to the constructor has no effect: position and job stay at their defaults.
    VnJobNode n(VnString("ignored"));
    EXPECT_EQ(n.x(), 0);
    EXPECT_EQ(n.y(), 0);
    EXPECT_EQ(n.type(), 114);
    EXPECT_EQ(n.typeXML().str(), "job_node");
    EXPECT_EQ(n.job().id(), VnJob().id());

    n.x(-3);
    n.y(70000);
    n.job().label(VnString("comp"));
    VnJob job;
    job.label(VnString("comp"));
    Bytes want;
    // The job is nested as field 3 with type code 1. Its bytes come from packing an equal job, so
    // this test pins the node's layout without repeating the job's.
    want.header().intField(1, -3).intField(2, 70000).objField(3, 1, body(job));
    EXPECT_EQ(packBytes(n), want.b);

    VnJobNode back;
    ASSERT_EQ(fromBytes(back, want), 0);
    EXPECT_EQ(back.x(), -3);
    EXPECT_EQ(back.y(), 70000);
    EXPECT_EQ(back.job().label().str(), "comp");

    VnJobNode copied(back);
    // Changing the source after the copy shows that the copy has a job of its own; a shared job
    // would read "changed" here.
    back.job().label(VnString("changed"));
    EXPECT_EQ(copied.job().label().str(), "comp");
    EXPECT_EQ(copied.y(), 70000);
}

TEST(VnJobGraph, DefaultsAndSetters) {
    VnJobGraph g;
    EXPECT_EQ(g.type(), 113);
    EXPECT_EQ(g.typeXML().str(), "job_graph");
    EXPECT_EQ(g.priority(), -1);
    EXPECT_EQ(g.pgrp(), -1);
    EXPECT_EQ(g.cpus(), 0);
    EXPECT_EQ(g.flags(), 0);
    EXPECT_EQ(g.localorder(), 0);
    EXPECT_EQ(g.globalorder(), 0);
    EXPECT_EQ(g.jobs().length(), 0);
    EXPECT_EQ(g.links().length(), 0);
    EXPECT_EQ(g.jobs().type(), 115);
    EXPECT_EQ(g.jobs().typeXML().str(), "job_node_list");
    EXPECT_EQ(g.links().type(), 112);
    EXPECT_EQ(g.links().typeXML().str(), "job_link_list");

    // The setter raises anything below 1 to 1, yet a new graph reads 0. So 0 means that cpus was
    // never set, and it cannot be restored through the setter.
    for (int n : {0, -5}) {
        g.cpus(n);
        EXPECT_EQ(g.cpus(), 1) << n;
    }
    g.cpus(6);
    EXPECT_EQ(g.cpus(), 6);

    VnJobLabelHash byLabel;
    EXPECT_EQ(byLabel.type(), 116);
    // This type has no XML name, so its type code is given as text.
    EXPECT_EQ(byLabel.typeXML().str(), "116");
}

// Gives each setting a distinct value so that two swapped fields cannot pass unnoticed. The same
// hand-built stream is used for both directions: it must equal what the graph packs, and decoding
// it must restore each value.
TEST(VnJobGraph, GoldenStreamInFieldOrder) {
    VnJobGraph g;
    g.jobs().push(node("A", 5, 10, 20));
    g.links().push(link("A", "B"));
    g.priority(7);
    g.localorder(1);
    g.globalorder(2);
    g.user(VnString("u"));
    g.domain(VnString("d"));
    g.name(VnString("n"));
    g.cpus(3);
    g.cluster(VnString("/c"));
    g.requirements(VnString("rq"));
    g.reservations(VnString("rs"));
    g.restrictions(VnString("rt"));
    g.groups(VnString("g"));
    g.hosts(VnString("h"));
    g.queue(VnString("q"));
    g.flags(0x204);
    g.account(VnString("acc"));
    g.pgrp(9);

    VnJob job;
    job.label(VnString("A"));
    job.priority(5);
    Bytes nodeBody;
    nodeBody.intField(1, 10).intField(2, 20).objField(3, 1, body(job));
    Bytes nodes;
    // Both lists share one layout: field 1 holds the element count, then each element follows as
    // field 10 with its own type code, 114 for nodes and 111 for links.
    nodes.intField(1, 1).objField(10, 114, nodeBody);
    Bytes linkBody;
    linkBody.strField(1, "A").strField(2, "B");
    Bytes links;
    links.intField(1, 1).objField(10, 111, linkBody);

    Bytes want;
    // Field numbers do not ascend: 2 comes before 1, and 31 and 32 come before 5. The byte
    // comparison depends on this order, so sorting the writes by number would break it.
    want.header()
        .objField(2, 115, nodes)
        .objField(1, 112, links)
        .intField(4, 7)
        .intField(31, 1)
        .intField(32, 2)
        .strField(5, "u")
        .strField(38, "d")
        .strField(8, "n")
        .intField(12, 3)
        .strField(9, "/c")
        .strField(14, "rq")
        .strField(30, "rs")
        .strField(34, "rt")
        .strField(36, "g")
        .strField(37, "h")
        .strField(33, "q")
        .intField(26, 0x204)
        .strField(28, "acc")
        .intField(39, 9);
    EXPECT_EQ(packBytes(g), want.b);

    VnJobGraph back;
    ASSERT_EQ(fromBytes(back, want), 0);
    ASSERT_EQ(back.jobs().length(), 1);
    ASSERT_EQ(back.links().length(), 1);
    EXPECT_EQ(back.jobs().get(0)->x(), 10);
    EXPECT_EQ(back.jobs().get(0)->job().priority(), 5);
    EXPECT_EQ(back.links().get(0)->endlabel().str(), "B");
    EXPECT_EQ(back.priority(), 7);
    EXPECT_EQ(back.localorder(), 1);
    EXPECT_EQ(back.globalorder(), 2);
    EXPECT_EQ(back.user().str(), "u");
    EXPECT_EQ(back.domain().str(), "d");
    EXPECT_EQ(back.name().str(), "n");
    EXPECT_EQ(back.cpus(), 3);
    EXPECT_EQ(back.cluster().str(), "/c");
    EXPECT_EQ(back.requirements().str(), "rq");
    EXPECT_EQ(back.reservations().str(), "rs");
    EXPECT_EQ(back.restrictions().str(), "rt");
    EXPECT_EQ(back.groups().str(), "g");
    EXPECT_EQ(back.hosts().str(), "h");
    EXPECT_EQ(back.queue().str(), "q");
    EXPECT_EQ(back.flags(), 0x204);
    EXPECT_EQ(back.account().str(), "acc");
    EXPECT_EQ(back.pgrp(), 9);
    // Decoding twice appends to the lists: the stream only adds.
    EXPECT_EQ(packBytes(back), want.b);
}

TEST(VnJobGraph, XmlRoundTripWritesNodesAsJobList) {
    VnJobGraph g;
    g.jobs().push(node("A", 5, 1, 2));
    g.jobs().push(node("B"));
    g.links().push(link("A", "B"));
    // The ampersand has to be escaped in the XML and restored on reading for the round trip to
    // hold.
    g.user(VnString("ann & co"));
    g.cpus(2);
    g.pgrp(4);
    const std::string xml = xmlOf(g);
    EXPECT_TRUE(inOrder(xml, kGraphXml)) << xml;
    EXPECT_EQ(topLevelCount(xml), static_cast<int>(kGraphXml.size()));
    // The element is named job_list, but its object type still says job_node_list, which tells the
    // content apart from a plain list of jobs.
    EXPECT_NE(xml.find("<object type = 'job_node_list'>"), std::string::npos);

    VnJobGraph back;
    ASSERT_EQ(fromXml(back, xml), 0);
    ASSERT_EQ(back.jobs().length(), 2);
    EXPECT_EQ(back.jobs().get(1)->job().label().str(), "B");
    EXPECT_EQ(back.jobs().get(0)->y(), 2);
    ASSERT_EQ(back.links().length(), 1);
    EXPECT_EQ(back.links().get(0)->startlabel().str(), "A");
    EXPECT_EQ(back.user().str(), "ann & co");
    EXPECT_EQ(back.cpus(), 2);
    EXPECT_EQ(back.pgrp(), 4);
    EXPECT_EQ(back.priority(), -1);
}

// Covers assignment onto a filled graph and construction from a const one. The target starts with
// one node and two links, the source has two nodes and one link, so appending instead of replacing
// would leave three of each.
TEST(VnJobGraph, CopyIsDeepAndReplacesLists) {
    VnJobGraph g;
    g.jobs().push(node("A", 3, 4, 5));
    g.jobs().push(node("B"));
    g.links().push(link("A", "B"));
    g.name(VnString("graph"));

    VnJobGraph target;
    target.jobs().push(node("old"));
    target.links().push(link("x", "y"));
    target.links().push(link("y", "z"));
    target = g;
    ASSERT_EQ(target.jobs().length(), 2);
    ASSERT_EQ(target.links().length(), 1);
    EXPECT_EQ(target.links().get(0)->startlabel().str(), "A");
    EXPECT_EQ(target.links().get(0)->endlabel().str(), "B");
    EXPECT_EQ(target.jobs().get(0)->x(), 4);
    EXPECT_EQ(target.jobs().get(0)->job().priority(), 3);
    EXPECT_EQ(target.name().str(), "graph");

    // The source is first edited and then emptied. If the target shared the node objects, the
    // label would read "changed" or the node would be gone.
    g.jobs().get(0)->job().label(VnString("changed"));
    g.jobs().clear();
    EXPECT_EQ(target.jobs().get(0)->job().label().str(), "A");

    const VnJobGraph copied(target);
    EXPECT_EQ(copied.jobs().length(), 2);
    EXPECT_EQ(copied.links().length(), 1);
}

// Compiles one node that sets nothing but its label beside one that sets its own values. A setting
// is taken from the graph just where the job still holds its unset value: empty text, a negative
// priority or order, or zero flags. Thus graph priority 50 reaches the first job, while the second
// keeps 5. Graph and job values all differ, so each result shows where it came from.
TEST(VnJobGraph, CompileFillsUnsetSettingsFromTheGraph) {
    VnJobGraph g;
    g.priority(50);
    g.cluster(VnString("/farm"));
    g.name(VnString("gname"));
    g.user(VnString("gu"));
    g.domain(VnString("gd"));
    g.requirements(VnString("greq"));
    g.reservations(VnString("gres"));
    g.restrictions(VnString("grst"));
    g.groups(VnString("ggrp"));
    g.hosts(VnString("ghst"));
    g.queue(VnString("gq"));
    g.account(VnString("gacc"));
    g.localorder(11);
    g.globalorder(12);
    g.cpus(4);
    g.flags(0x4);
    g.pgrp(77);

    g.jobs().push(node("unset"));
    VnJobNode* set = node("set", 5);
    VnJob& j = set->job();
    j.cluster(VnString("/own"));
    j.name(VnString("own"));
    j.user(VnString("ou"));
    j.domain(VnString("od"));
    j.requirements(VnString("oreq"));
    j.reservations(VnString("ores"));
    j.restrictions(VnString("orst"));
    j.groups(VnString("ogrp"));
    j.hosts(VnString("ohst"));
    j.queue(VnString("oq"));
    j.account(VnString("oacc"));
    // A negative order counts as unset, so this job receives the graph's 11, while its global
    // order of 3 stays.
    j.localorder(-1);
    j.globalorder(3);
    j.cpus(2);
    j.flags(0x200);
    j.pgrp(5);
    g.jobs().push(set);

    VnJobList out;
    ASSERT_TRUE(g.compile(out));
    ASSERT_EQ(out.length(), 2);

    // Compiled jobs come out in node order, so index 0 is the "unset" node and index 1 the "set"
    // one.
    const VnJob& a = *out.get(0);
    EXPECT_EQ(a.priority(), 50);
    EXPECT_EQ(a.cluster().str(), "/farm");
    EXPECT_EQ(a.name().str(), "gname");
    EXPECT_EQ(a.user().str(), "gu");
    EXPECT_EQ(a.domain().str(), "gd");
    EXPECT_EQ(a.requirements().str(), "greq");
    EXPECT_EQ(a.reservations().str(), "gres");
    EXPECT_EQ(a.restrictions().str(), "grst");
    EXPECT_EQ(a.groups().str(), "ggrp");
    EXPECT_EQ(a.hosts().str(), "ghst");
    EXPECT_EQ(a.queue().str(), "gq");
    EXPECT_EQ(a.account().str(), "gacc");
    // A new job's orders are 0, not below 0, so they stay.
    EXPECT_EQ(a.localorder(), 0);
    EXPECT_EQ(a.globalorder(), 0);
    // A job asks for at least one instance, so the graph's cpus never apply.
    EXPECT_EQ(a.cpus(), 1);
    EXPECT_EQ(a.flags(), 0x4);
    EXPECT_EQ(a.pgrp(), -1);  // the graph's pgrp is not passed on

    const VnJob& b = *out.get(1);
    EXPECT_EQ(b.priority(), 5);
    EXPECT_EQ(b.cluster().str(), "/own");
    EXPECT_EQ(b.name().str(), "own");
    EXPECT_EQ(b.user().str(), "ou");
    EXPECT_EQ(b.domain().str(), "od");
    EXPECT_EQ(b.requirements().str(), "oreq");
    EXPECT_EQ(b.reservations().str(), "ores");
    EXPECT_EQ(b.restrictions().str(), "orst");
    EXPECT_EQ(b.groups().str(), "ogrp");
    EXPECT_EQ(b.hosts().str(), "ohst");
    EXPECT_EQ(b.queue().str(), "oq");
    EXPECT_EQ(b.account().str(), "oacc");
    EXPECT_EQ(b.localorder(), 11);
    EXPECT_EQ(b.globalorder(), 3);
    EXPECT_EQ(b.cpus(), 2);
    // The job's flags stand alone and are not merged with the graph's; combining 0x200 with 0x4
    // would give 0x204.
    EXPECT_EQ(b.flags(), 0x200);
    EXPECT_EQ(b.pgrp(), 5);

    // The graph's own nodes are untouched.
    EXPECT_EQ(g.jobs().get(0)->job().priority(), -1);
}

// Each link makes the job with the end label wait for the job with the start label. Links that end
// at the same job are joined with " and ", so A to C and B to C give "done-job-A and done-job-B".
TEST(VnJobGraph, CompileTurnsLinksIntoDependencies) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> links;
        // "keep" is the dependency C has before compiling. It survives when no link ends at C, and
        // is replaced, not extended, when one does.
        const char* dependencyOfC;
        bool blocked;
    };
    // The two unknown labels behave differently. A link to a missing end label has no job to write
    // to and is dropped, while a missing start label is still copied into the text as
    // "done-job-Q". compile() returns true for both.
    const Case cases[] = {
        {"one link", {{"A", "C"}}, "done-job-A", true},
        {"two links", {{"A", "C"}, {"B", "C"}}, "done-job-A and done-job-B", true},
        {"none ending at C", {{"A", "B"}}, "keep", false},
        {"unknown end label", {{"A", "Z"}}, "keep", false},
        {"unknown start label", {{"Q", "C"}}, "done-job-Q", true},
    };
    for (const Case& c : cases) {
        VnJobGraph g;
        g.jobs().push(node("A"));
        g.jobs().push(node("B"));
        VnJobNode* cNode = node("C");
        cNode->job().dependency(VnString("keep"));
        g.jobs().push(cNode);
        for (const auto& l : c.links) {
            g.links().push(link(l.first, l.second));
        }
        VnJobList out;
        ASSERT_TRUE(g.compile(out)) << c.name;
        ASSERT_EQ(out.length(), 3) << c.name;
        const VnJob& compiled = *out.get(2);
        EXPECT_EQ(compiled.dependency().str(), c.dependencyOfC) << c.name;
        // The subjob status changes together with the dependency: a job that gains one from a link
        // reads 272, one without a link ending at it stays at 0.
        EXPECT_EQ(compiled.subjobstatus().integervalue(), c.blocked ? 272 : 0) << c.name;
        EXPECT_EQ(out.get(0)->dependency().str(), "") << c.name;
    }
}

// The link has no nodes to act on, and that is not an error. The job already in the list stays,
// because compile() appends to its output and does not clear it.
TEST(VnJobGraph, CompileOfAnEmptyGraphAddsNothing) {
    VnJobGraph g;
    g.links().push(link("A", "B"));
    VnJobList out;
    out.push(new VnJob());
    EXPECT_TRUE(g.compile(out));
    EXPECT_EQ(out.length(), 1);
}

// When two nodes share a label, a link to it reaches just the later one. Both "C" nodes still
// produce a job, but the first is left without a dependency and so does not wait for A.
TEST(VnJobGraph, CompileWithRepeatedLabelsWritesTheLaterJob) {
    VnJobGraph g;
    g.jobs().push(node("A"));
    g.jobs().push(node("C", 1));
    g.jobs().push(node("C", 2));
    g.links().push(link("A", "C"));
    VnJobList out;
    ASSERT_TRUE(g.compile(out));
    ASSERT_EQ(out.length(), 3);
    EXPECT_EQ(out.get(1)->dependency().str(), "");
    EXPECT_EQ(out.get(1)->subjobstatus().integervalue(), 0);
    EXPECT_EQ(out.get(2)->dependency().str(), "done-job-A");
    EXPECT_EQ(out.get(2)->subjobstatus().integervalue(), 272);
}

// The type code inside an object field must match what the field expects. Here 112 stands where
// 115 belongs, and later 111 where 114 belongs. Decoding still returns 0 in both cases, so callers
// cannot detect the mismatch from the result.
TEST(VnJobGraph, WrongKindInTheNodeFieldIsNeverDecodedAsNodes) {
    // Field 2 carries a link list where the node list belongs.
    Bytes linkBody;
    linkBody.strField(1, "A").strField(2, "B");
    Bytes links;
    links.intField(1, 1).objField(10, 111, linkBody);
    Bytes stream;
    stream.header().objField(2, 112, links).intField(4, 9);
    VnJobGraph g;
    ASSERT_EQ(fromBytes(g, stream), 0);
    EXPECT_EQ(g.jobs().length(), 0);
    EXPECT_EQ(g.links().length(), 0);
    // The stream is not trusted past the foreign record.
    EXPECT_EQ(g.priority(), -1);

    // A link where a node belongs inside the node list: no node is filled
    // from it; the element stays a blank node.
    Bytes nodes;
    nodes.intField(1, 1).objField(10, 111, linkBody);
    Bytes inner;
    inner.header().objField(2, 115, nodes);
    VnJobGraph h;
    ASSERT_EQ(fromBytes(h, inner), 0);
    // Either outcome is accepted, an empty list or one blank node, so the checks below run just
    // when an element exists. Links and nodes both use fields 1 and 2, as labels and as
    // coordinates, which is why x must still be 0.
    ASSERT_LE(h.jobs().length(), 1);
    if (h.jobs().length() == 1) {
        EXPECT_EQ(h.jobs().get(0)->job().label().str(), "");
        EXPECT_EQ(h.jobs().get(0)->x(), 0);
    }
}

// A peer can nest child jobs without end; the reader stops at its depth limit
// instead of running out of stack, and keeps what it read above the limit.
TEST(VnJobGraph, DeepNestingStopsAtTheDepthLimit) {
    // Innermost job first, then each level wraps the previous one as a child
    // job list (field 10 of the job, the list holding it as field 10).
    const int levels = VnPack::kMaxDepth * 4;
    Bytes job;
    job.strField(27, "leaf");
    // Builds from the inside out, since an object's bytes must be complete before they can be
    // embedded. The last pass makes the outermost job, labelled "j" plus levels - 1, with "leaf"
    // at the bottom.
    for (int i = 0; i < levels; ++i) {
        Bytes list;
        list.intField(1, 1).objField(10, 1, job);
        Bytes outer;
        outer.strField(27, "j" + std::to_string(i)).objField(10, 5, list);
        job = outer;
    }
    Bytes nodeBody;
    nodeBody.intField(1, 1).objField(3, 1, job);
    Bytes nodes;
    nodes.intField(1, 1).objField(10, 114, nodeBody);
    Bytes stream;
    // Priority follows the deep node list on purpose: reading 3 shows that the reader passes over
    // the part it refuses and resumes at the right byte.
    stream.header().objField(2, 115, nodes).intField(4, 3);

    VnJobGraph g;
    ASSERT_EQ(fromBytes(g, stream), 0);
    ASSERT_EQ(g.jobs().length(), 1);
    EXPECT_EQ(g.jobs().get(0)->x(), 1);
    EXPECT_EQ(g.priority(), 3);
    VnJob* j = &g.jobs().get(0)->job();
    EXPECT_EQ(j->label().str(), "j" + std::to_string(levels - 1));
    int depth = 0;
    // Each step goes one child down. A full decode would end at the leaf with depth equal to
    // levels; the extra bound keeps the walk finite.
    while (j->children().length() > 0 && depth < levels + 1) {
        j = j->children().get(0);
        ++depth;
    }
    // Some children must have been kept, but fewer than were sent, which leaves the exact cut-off
    // open.
    EXPECT_GT(depth, 0);
    EXPECT_LT(depth, levels);
}

}  // namespace
