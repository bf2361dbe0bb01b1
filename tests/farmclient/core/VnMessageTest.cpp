/*
 * Tests the envelope that VnMessage puts around one optional content object, whose class is named
 * by a type code. Expected streams are built field by field, so encoder and decoder are checked
 * against bytes and not only against each other. Binary decoding creates the content from its type
 * code, while XML decoding only fills an object the message already holds. Each test sends debug
 * output to a file of its own, and the text found there shows whether a problem was reported.
 * Ownership of the content is manual in places, which the detaching and replacing cases spell out.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ScratchDir.h"
#include "WireBytes.h"
#include "core/VnDebug.h"
#include "core/VnDomain.h"
#include "core/VnHostname.h"
#include "core/VnHostnameList.h"
#include "core/VnMessage.h"

namespace {

// Streams built by hand.
using Bytes = vntest::WireBytes;

// A blank address travels as an empty string in field 1, although its value reads as
// 00:00:00:00:00:00.
std::string blankMac() {
    return Bytes().strField(1, "").bytes();
}

// Sends the debug stream to a file of the test's own for the fixture's life.
class VnMessageTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        path_ = dir_.file("debug.log");
        vn_debug_filename(VnString(path_.c_str()), 0);
    }
    void TearDown() override { vn_debug_filename(VnString(""), 0); }
    // Gives an empty string if nothing was written or the file does not exist, so comparing with
    // "" checks that nothing was reported.
    std::string debugText() const {
        std::ifstream in(path_);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Copies by size because the stream contains zero bytes, at which a C string would end.
    static std::string packed(VnPack& p) {
        p.pack();
        return std::string(p.packContents(), static_cast<size_t>(p.packSize()));
    }

private:
    ScratchDir dir_;
    std::string path_;
};

TEST_F(VnMessageTest, NewMessageDefaults) {
    VnMessage m;
    EXPECT_EQ(m.tag(), 0);
    EXPECT_EQ(m.version(), 530);
    EXPECT_EQ(m.contenttype(), 0);
    EXPECT_EQ(m.content(), nullptr);
    EXPECT_EQ(m.macaddress().value().str(), "00:00:00:00:00:00");
    EXPECT_EQ(VnMessage(401).tag(), 401);
    EXPECT_EQ(m.type(), 7);
    EXPECT_EQ(m.typeXML().str(), "message");
}

TEST_F(VnMessageTest, EncodesFieldsInProtocolOrder) {
    VnMessage m(401);
    m.user(VnString("ann"));
    m.domain(VnString("studio.lan"));
    m.vorndomain(VnString("farm"));
    m.vornregion(VnString("eu"));
    // The address is normalised on the way: each part is padded to two digits and put in upper
    // case, so "a" is sent as "0A".
    m.macaddress(VnMacAddress(VnString("0:1b:21:a:b:c")));
    m.content(new VnDomain(VnString("farm"), 3));
    const std::string domain = Bytes().strField(1, "farm").intField(2, 3).strField(3, "").bytes();
    // Fields go out in the order 1, 2, 5, 6, 4, 3, 7, 8, 9, not by number. Field 4, the content's
    // type code, precedes field 3, the content itself. Each object field also carries its own
    // class code, here 155 for the address and 62 for the domain.
    const Bytes expected = Bytes()
                               .header()
                               .intField(1, 401)
                               .strField(2, "ann")
                               .strField(5, "studio.lan")
                               .objField(6, 155, Bytes().strField(1, "00:1B:21:0A:0B:0C").bytes())
                               .intField(4, 62)
                               .objField(3, 62, domain)
                               .intField(7, 530)
                               .strField(8, "farm")
                               .strField(9, "eu");
    EXPECT_EQ(packed(m), expected.bytes());
}

TEST_F(VnMessageTest, MessageWithoutContentHasNoContentField) {
    VnMessage m(12);
    // Field 4 is still sent, as 0, and only field 3 is left out. Decoding the 0 gives a null
    // content and no error.
    const Bytes expected = Bytes()
                               .header()
                               .intField(1, 12)
                               .strField(2, "")
                               .strField(5, "")
                               .objField(6, 155, blankMac())
                               .intField(4, 0)
                               .intField(7, 530)
                               .strField(8, "")
                               .strField(9, "");
    EXPECT_EQ(packed(m), expected.bytes());
    VnMessage back;
    ASSERT_EQ(back.unpack(expected.bytes().data(), expected.size()), 0);
    EXPECT_EQ(back.tag(), 12);
    EXPECT_EQ(back.content(), nullptr);
    EXPECT_EQ(back.contenttype(), 0);
}

TEST_F(VnMessageTest, DecodingCreatesTheContentFromItsTypeCode) {
    VnMessage m(7);
    m.user(VnString("bob"));
    m.vornregion(VnString("r"));
    auto* list = new VnHostnameList();
    list->push(new VnHostname(VnString("sup1"), 50001));
    m.content(list);
    const std::string bytes = packed(m);
    // This message holds no content, so the VnHostnameList found below must have been created by
    // the decoder from type code 64.
    VnMessage back;
    ASSERT_EQ(back.unpack(bytes.data(), static_cast<int>(bytes.size())), 0);
    EXPECT_EQ(back.tag(), 7);
    EXPECT_EQ(back.user().str(), "bob");
    EXPECT_EQ(back.vornregion().str(), "r");
    EXPECT_EQ(back.contenttype(), 64);
    auto* got = dynamic_cast<VnHostnameList*>(back.content());
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->length(), 1);
    EXPECT_EQ(got->get(0)->value().str(), "sup1:50001");
    EXPECT_EQ(debugText(), "");
}

// No class is registered for 99, so the decoder reports it once, steps over the object by its
// length and reads on: the version 529 and both fields after it arrive. contenttype() keeps 99, so
// a type code can stand beside a null content.
TEST_F(VnMessageTest, UnregisteredContentIsSkippedAndTheRestRead) {
    const Bytes in = Bytes()
                         .header()
                         .intField(1, 4)
                         .intField(4, 99)
                         .objField(3, 99, Bytes().intField(1, 5).strField(2, "zz").bytes())
                         .intField(7, 529)
                         .strField(8, "farm")
                         .strField(9, "eu");
    VnMessage m;
    ASSERT_EQ(m.unpack(in.bytes().data(), in.size()), 0);
    EXPECT_EQ(m.content(), nullptr);
    EXPECT_EQ(m.contenttype(), 99);
    EXPECT_EQ(m.tag(), 4);
    EXPECT_EQ(m.version(), 529);
    EXPECT_EQ(m.vorndomain().str(), "farm");
    EXPECT_EQ(m.vornregion().str(), "eu");
    EXPECT_EQ(debugText(), "trying to decode unregistered class: 99\n");
}

// The version works as a probe. 530 is the default and means that no field 7 was read; 1 means
// decoding went on past the content field. With the negative length a field 7 holding 1 does
// follow, but decoding has ended before it.
TEST_F(VnMessageTest, BadContentFieldsLeaveNoContent) {
    struct Case {
        const char* what;
        std::string bytes;
        int version;  // what field 7 after the content reads as
    };
    // Nine bytes: two for the id, two for the kind, four for the length and one for "x". That is
    // far short of the 1000 announced in the first case.
    const std::string domain = Bytes().strField(1, "x").bytes();
    const Case cases[] = {
        // The length reaches past the field: the rest of the stream is dropped.
        {"long length",
         Bytes().header().raw(Bytes().i16(3).i16(4).i32(62).i32(1000).bytes() + domain).bytes(),
         530},
        {"negative length",
         Bytes().header().raw(Bytes().i16(3).i16(4).i32(62).i32(-4).bytes()).intField(7, 1).bytes(),
         530},
        {"no room for the type code",
         Bytes().header().raw(Bytes().i16(3).i16(4).i16(0).bytes()).bytes(), 530},
        {"no room for the length",
         Bytes().header().raw(Bytes().i16(3).i16(4).i32(62).bytes()).bytes(), 530},
        // A content field of another kind is skipped by the stream.
        {"string kind", Bytes().header().strField(3, "abc").intField(7, 1).bytes(), 1},
    };
    for (const auto& c : cases) {
        VnMessage m;
        m.unpack(c.bytes.data(), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(m.content(), nullptr) << c.what;
        EXPECT_EQ(m.version(), c.version) << c.what;
    }
}

// The first field 6 has the class code of a domain, so it is stepped over by its length and
// "11:22" never becomes the address. Field 1 and the later field 6 with code 155 are still read.
TEST_F(VnMessageTest, MacAddressOfAnotherClassIsSkipped) {
    const Bytes in = Bytes()
                         .header()
                         .objField(6, 62, Bytes().strField(1, "11:22").bytes())
                         .intField(1, 9)
                         .objField(6, 155, Bytes().strField(1, "AA:BB").bytes())
                         .intField(7, 100);
    VnMessage m;
    ASSERT_EQ(m.unpack(in.bytes().data(), in.size()), 0);
    EXPECT_EQ(m.tag(), 9);
    EXPECT_EQ(m.macaddress().value().str(), "AA:BB");
    EXPECT_EQ(m.version(), 100);
}

TEST_F(VnMessageTest, AbsentVersionKeepsTheEnvelopes) {
    const Bytes in = Bytes().header().intField(1, 3);
    VnMessage fresh;
    ASSERT_EQ(fresh.unpack(in.bytes().data(), in.size()), 0);
    EXPECT_EQ(fresh.version(), 530);
    // A stream without field 7 leaves the version as it was, so a message that is used again
    // carries its 500 over and does not go back to 530.
    VnMessage old;
    old.version(500);
    old.unpack(in.bytes().data(), in.size());
    EXPECT_EQ(old.version(), 500);
}

TEST_F(VnMessageTest, ContentOwnershipAndDetaching) {
    // This object lives on the stack, so a message must let go of it before being destroyed. The
    // first block detaches it with content(nullptr), the second with release().
    VnDomain owned(VnString("mine"));
    {
        VnMessage m;
        m.content(&owned);
        EXPECT_EQ(m.contenttype(), 62);
        m.content(nullptr);
        EXPECT_EQ(m.content(), nullptr);
        // Detaching leaves the type code at 62, so contenttype() alone does not prove that content
        // is held; test content() for null.
        EXPECT_EQ(m.contenttype(), 62);
    }
    {
        VnMessage m;
        m.content(&owned);
        m.release();
    }
    EXPECT_EQ(owned.value().str(), "mine");

    // Replacing does not delete the earlier object; clear() deletes the current one.
    auto* first = new VnDomain();
    VnMessage m;
    m.content(first);
    m.content(new VnHostname());
    EXPECT_EQ(m.contenttype(), 63);
    m.clear();
    EXPECT_EQ(m.content(), nullptr);
    EXPECT_EQ(m.contenttype(), 63);
    delete first;
}

TEST_F(VnMessageTest, CopyGivesAnEmptyContentOfTheSameClass) {
    VnMessage m(21);
    m.user(VnString("u"));
    m.domain(VnString("d"));
    m.version(529);
    auto* list = new VnHostnameList();
    list->push(new VnHostname(VnString("a")));
    m.content(list);
    m.address(VnAddress(0x0a000001));

    // The copy gets a new list of type 64 without the hostname in it, and the address is not
    // carried over either. The copy constructor also writes a line to the debug stream, which
    // makes an accidental copy visible.
    VnMessage c(m);
    EXPECT_EQ(c.tag(), 21);
    EXPECT_EQ(c.user().str(), "u");
    EXPECT_EQ(c.domain().str(), "d");
    EXPECT_EQ(c.version(), 529);
    EXPECT_EQ(c.contenttype(), 64);
    auto* copied = dynamic_cast<VnHostnameList*>(c.content());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->length(), 0);
    EXPECT_TRUE(c.address().blank());
    EXPECT_EQ(debugText(), "ERROR: using message copy\n");

    VnMessage plain(5);
    plain = VnMessage(6);
    EXPECT_EQ(plain.tag(), 6);
    EXPECT_EQ(plain.content(), nullptr);
}

TEST_F(VnMessageTest, XmlFormAndContentOnlyIntoAHeldObject) {
    VnMessage m(33);
    m.user(VnString("carl"));
    m.content(new VnDomain(VnString("farm"), VnString("eu"), 4));
    m.packXML();
    const std::string text(m.packContents());
    const char* order[] = {"<tag>",         "<user>",         "<domain>",
                           "<mac_address>", "<content_type>", "<content>",
                           "<version>",     "<vorn_domain>",  "<vorn_region>"};
    size_t last = 0;
    for (const char* name : order) {
        // Searching from the previous hit enforces the order. It also passes over the version
        // element that opens the document, so the one found after the content is the message's
        // own.
        const size_t at = text.find(name, last);
        ASSERT_NE(at, std::string::npos) << name;
        last = at;
    }
    const std::string doc = "<pack>\n" + text + "\n</pack>";

    // With no object to fill, XML decoding takes the type code 62 but creates nothing, unlike the
    // binary form.
    VnMessage bare;
    ASSERT_EQ(bare.unpackXML(doc.data(), static_cast<int>(doc.size())), 0);
    EXPECT_EQ(bare.tag(), 33);
    EXPECT_EQ(bare.user().str(), "carl");
    EXPECT_EQ(bare.contenttype(), 62);
    EXPECT_EQ(bare.content(), nullptr);

    // A caller that wants the content from XML must first put in an object of the right class, as
    // here.
    VnMessage holder;
    holder.content(new VnDomain());
    ASSERT_EQ(holder.unpackXML(doc.data(), static_cast<int>(doc.size())), 0);
    auto* d = dynamic_cast<VnDomain*>(holder.content());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->value().str(), "farm");
    EXPECT_EQ(d->region().str(), "eu");
    EXPECT_EQ(d->id(), 4);
}

// mapobj() returns a new object that the caller must delete. For a code it does not know, such as
// 20, it returns null and writes a debug line.
TEST_F(VnMessageTest, MapobjReportsUnknownCodes) {
    EXPECT_EQ(VnMessage::mapobj(20), nullptr);
    VnPack* p = VnMessage::mapobj(63);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type(), 63);
    delete p;
    EXPECT_EQ(debugText(), "trying to decode unregistered class: 20\n");
}

}  // namespace
