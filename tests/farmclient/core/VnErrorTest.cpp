/*
 * Pins the numbered error messages and the two error records that carry errors. The table below
 * drives the first two tests, once against the raw text from VnError::text() and once against
 * value(), which drops $NAME parts that have no stored value. Later tests store values with set()
 * and follow code and values through copies, the binary form and the XML form. VnOldError holds
 * free text instead of a code, and the last test checks how FATALERROR exits for both kinds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScratchDir.h"
#include "core/VnError.h"
#include "core/VnOldError.h"

namespace {

struct TableCase {
    int code;
    const char* text;
};

// Every entry of the message table, placeholders unfilled.
const TableCase kTableCases[] = {
    {-1, "none"},
    {1, "unable to establish key exchange"},
    {2, "openssl error: $ERROR"},
    {3, "couldn't use nonactive connection"},
    {4, "unable to compress input data"},
    {5, "tcp send socket timed out"},
    {6, "couldn't imprint connection"},
    {7, "couldn't write compressed length to header: $ERROR"},
    {8, "couldn't write length to header: $ERROR"},
    {9, "raw tcp send socket timed out"},
    {10, "couldn't open udp socket"},
    {11, "udp bind fail: $ERROR"},
    {12, "unable to resolve host name"},
    {13, "udp send fail: $ERROR"},
    {14, "unable to allocate memory for network connection"},
    {15, "tcp receive socket timed out"},
    {16, "blank message"},
    {17, "tcp receive fail: $ERROR"},
    {18, "tcp comm version doesn't match - version: $VERSION"},
    {19, "couldn't read tcp comm length: $ERROR"},
    {20, "no data in comm"},
    {21, "unable to uncompress data"},
    {22, "openssl tcp send socket timed out"},
    {23, "openssl tcp receive fail: $ERROR"},
    {24, "openssl tcp comm version doesn't match - version: $VERSION"},
    {25, "couldn't read openssl tcp comm length: $ERROR"},
    {26, "no data in comm"},
    {27, "couldn't allocate enough memory for udp buffer"},
    {28, "udp receive socket timed out"},
    {30, "blank message"},
    {31, "udp comm version doesn't match - version: $VERSION"},
    {32, "host name unspecified"},
    {33, "unable to set send socket timeout"},
    {34, "unable to set receive socket timeout"},
    {35, "unable to connect to host"},
    {37, "unable to connect to host: $ERROR"},
    {38, "couldn't open tcp socket"},
    {39, "couldn't locate entry for udp protocol."},
    {40, "couldn't locate entry for tcp protocol."},
    {42, "select read timeout"},
    {43, "select write timeout"},
    {44, "select read error: $ERROR"},
    {45, "select write error: $ERROR"},
    {1039, "select fail: $ERROR"},
    {1040, "problem accepting connection"},
    {1041, "couldn't open udp socket"},
    {1042, "unable to determine local host name"},
    {1043, "couldn't open tcp socket"},
    {1044, "unable to set send socket timeout"},
    {1045, "unable to set receive socket timeout"},
    {1046, "unable to obtain socket info - $ERROR"},
    {1047, "unable to listen on socket"},
    {1048, "udp bind fail: $ERROR"},
    {1049, "openssl tcp bind fail: $ERROR"},
    {1050, "tcp bind fail: $ERROR"},
    {1051, "connection rejected - too many connections"},
    {2051, "unspecifed error"},
    {2052, "ERROR: data returned blank"},
    {2054, "access denied"},
    {3055, "message invalid"},
    {3056, "no jobs specifed to submit."},
    {3057, "supervisor not accepting jobs."},
    {3058, "job submission denied - no authorization."},
    {3059, "job submission denied - no password."},
    {3060, "job submission denied - $ERROR"},
    {3061, "couldn't find host(s)."},
    {3063, "couldn't find jobs(s)."},
    {3064, "job submission denied - must be administrator to use elite job flag."},
    {3065,
     "log file too large >$SIZE bytes and has been truncated. "
     "please refer to job log directory located on the supervisor for the entire file."},
    {3066, "job submission denied - must be administrator to submit high priority jobs."},
    {3067,
     "job query requesting for subjob/work details is required to "
     "explicitly provide job IDs"},
    {4062, "Unable to launch job."},
    {4063, "Job data corrupt."},
    {4064, "Worker auto-mount disabled."},
    {4065, "Worker unable to satisfy requirements."},
    {4066, "Worker no cpus available."},
    {4067, "Account doesn't exist."},
    {4068, "Worker already processing new job."},
    {4069, "job not assigned."},
    {4070, "Unable to login to windows."},
    {4071, "Drive is already mounted on this host."},
    {4072, "Worker received duplicate job."},
    {100000, "$ERROR"},
    {100001, "general error"},
};

TEST(VnErrorTable, EveryCodeReadsItsText) {
    // A loop over the rows would still pass with one of them gone, so the number of rows is pinned
    // apart. Whoever adds or removes a row must change this number too.
    EXPECT_EQ(sizeof kTableCases / sizeof kTableCases[0], 84u);
    for (const TableCase& c : kTableCases) {
        // The code goes into the failure message because texts repeat: 20 and 26 both read "no
        // data in comm".
        EXPECT_STREQ(VnError::text(c.code), c.text) << "code " << c.code;
    }
}

TEST(VnErrorTable, UnfilledPlaceholdersVanish) {
    // With no values stored every $NAME drops out of the text.
    for (const TableCase& c : kTableCases) {
        // The expected text is made from the raw one by cutting the three names, so "openssl
        // error: $ERROR" becomes "openssl error: " with its trailing space kept, and code 100000
        // becomes an empty text.
        std::string expected = c.text;
        for (const char* name : {"$ERROR", "$VERSION", "$SIZE"}) {
            const std::string n(name);
            for (size_t at; (at = expected.find(n)) != std::string::npos;) {
                expected.erase(at, n.size());
            }
        }
        EXPECT_EQ(VnError(c.code).value().str(), expected) << "code " << c.code;
    }
}

TEST(VnErrorTable, UnlistedCodesReadGeneralError) {
    // These codes sit in the gaps and just past the ends of the table: 29 lies between 28 and 30,
    // 4073 follows 4072, and -2 and 100002 lie outside the whole range.
    for (int code : {0, 29, 36, 41, 46, 99, 1038, 2053, 3062, 4073, 99999, 100002, -2}) {
        EXPECT_EQ(VnError(code).value().str(), "general error") << "code " << code;
    }
}

TEST(VnError, DefaultIsNone) {
    VnError e;
    // A fresh record holds -1, which is a listed code of its own and so reads "none" and not the
    // general text.
    EXPECT_EQ(e.integervalue(), -1);
    EXPECT_EQ(e.value().str(), "none");
    e.value(13);
    EXPECT_EQ(e.integervalue(), 13);
    EXPECT_EQ(e.value().str(), "udp send fail: ");
}

TEST(VnError, PlaceholdersAreFilledIn) {
    // The name is given without the dollar sign that marks it in the raw text. Rows 100001 and 29
    // show that a stored value is ignored when the text has no placeholder for it, be the text
    // listed or the fallback.
    struct Case {
        int code;
        const char* name;
        const char* value;
        const char* expected;
    } cases[] = {
        {13, "ERROR", "Network is unreachable", "udp send fail: Network is unreachable"},
        {18, "VERSION", "5", "tcp comm version doesn't match - version: 5"},
        {3065, "SIZE", "1024000",
         "log file too large >1024000 bytes and has been truncated. please refer to job log "
         "directory located on the supervisor for the entire file."},
        {100000, "ERROR", "worker on fire", "worker on fire"},
        {100001, "ERROR", "ignored", "general error"},
        {29, "ERROR", "ignored", "general error"},
        // A value is not expanded again.
        {2, "ERROR", "$VERSION", "openssl error: $VERSION"},
    };
    for (const Case& c : cases) {
        VnError e(c.code);
        e.set(c.name, c.value);
        EXPECT_EQ(e.value().str(), c.expected) << "code " << c.code;
    }
    // Code 100000 consists of its placeholder alone, so with nothing stored it reads as empty and
    // not as "general error".
    EXPECT_EQ(VnError(100000).value().str(), "");
}

TEST(VnError, CopiesCarryCodeAndPlaceholders) {
    // The text of code 37 needs both parts: a copy that took the code but lost the stored value
    // would stop after "unable to connect to host: ".
    VnError e(37);
    e.set("ERROR", "Connection refused");
    VnError copied(e);
    VnError assigned;
    assigned = e;
    VnError viaCopy;
    viaCopy.copy(e);
    for (const VnError* x : {&copied, &assigned, &viaCopy}) {
        EXPECT_EQ(x->integervalue(), 37);
        EXPECT_EQ(x->value().str(), "unable to connect to host: Connection refused");
    }
}

TEST(VnError, BinaryFormRoundTrips) {
    VnError e(17);
    e.set("ERROR", "Broken pipe");
    e.pack();
    // The packed bytes start with a zero, so the string must be built from pointer and size.
    const std::string bytes(e.packContents(), e.packSize());
    // Header 1, then field 1 (int) = 17 first.
    ASSERT_GE(bytes.size(), 12u);
    // After the four-byte 1 come a two-byte field number, a two-byte value type 1 and the
    // big-endian integer, where 0x11 is 17. The length 12 is spelled out because the literal
    // contains zeros.
    EXPECT_EQ(bytes.substr(0, 12), std::string("\0\0\0\1\0\1\0\1\0\0\0\x11", 12));
    // Field 2 is the placeholder table as an object of type 98.
    EXPECT_EQ(bytes.substr(12, 8), std::string("\0\2\0\4\0\0\0\x62", 8));

    VnError back;
    ASSERT_EQ(back.unpack(bytes.data(), static_cast<int>(bytes.size())), 0);
    EXPECT_EQ(back.integervalue(), 17);
    EXPECT_EQ(back.value().str(), "tcp receive fail: Broken pipe");
}

TEST(VnError, XmlFormRoundTrips) {
    VnError e(1048);
    // The value holds angle brackets, an ampersand and quotes, which have a meaning in XML; the
    // last check shows that they come back unchanged.
    e.set("ERROR", "Address <in> use & \"busy\"");
    e.packXML();
    const std::string text(e.packContents(), e.packSize());
    EXPECT_NE(text.find("<object type = 'err'>"), std::string::npos);
    EXPECT_NE(text.find("<number>1048</number>"), std::string::npos);
    EXPECT_NE(text.find("<values>"), std::string::npos);

    const std::string wrapped = "<pack>\n" + text + "\n</pack>";
    VnError back;
    ASSERT_EQ(back.unpackXML(wrapped.data(), static_cast<int>(wrapped.size())), 0);
    EXPECT_EQ(back.integervalue(), 1048);
    EXPECT_EQ(back.value().str(), "udp bind fail: Address <in> use & \"busy\"");
}

TEST(VnError, TypeCodes) {
    // Type numbers and names are part of the stored forms, as the 98 in the binary test and the
    // 'err' in the XML test show, so changing one changes the written data.
    EXPECT_EQ(VnError().type(), 175);
    EXPECT_EQ(VnError().typeXML().str(), "err");
    EXPECT_EQ(VnOldError().type(), 52);
    EXPECT_EQ(VnOldError().typeXML().str(), "error");
}

TEST(VnOldError, KeepsItsTextThroughBothForms) {
    VnOldError e(VnString("job <7> isn't \"there\" & gone"));
    EXPECT_EQ(e.value().str(), "job <7> isn't \"there\" & gone");

    ScratchDir dir;
    // The file calls report success with a result above 0, unlike unpack(), where 0 is success.
    ASSERT_GT(e.archiveXML(dir.vfile("old.xml")), 0);
    VnOldError fromXml;
    ASSERT_GT(fromXml.recoverXML(dir.vfile("old.xml")), 0);
    EXPECT_EQ(fromXml.value().str(), e.value().str());

    e.pack();
    VnOldError fromBinary;
    ASSERT_EQ(fromBinary.unpack(e.packContents(), e.packSize()), 0);
    EXPECT_EQ(fromBinary.value().str(), e.value().str());

    fromBinary.value(VnString("replaced"));
    VnOldError copied(fromBinary);
    EXPECT_EQ(copied.value().str(), "replaced");
}

TEST(VnErrorDeathTest, FatalErrorEndsTheProcess) {
    // EXPECT_EXIT runs the statement in a child process, so the test itself survives, and matches
    // the pattern against the child's stderr. An int is reported by its code; a literal or a
    // VnString is reported as the text of an OldError.
    EXPECT_EXIT(FATALERROR(42), ::testing::ExitedWithCode(1), "Error: 42");
    EXPECT_EXIT(FATALERROR("disk gone"), ::testing::ExitedWithCode(1), "OldError: disk gone");
    EXPECT_EXIT(FATALERROR(VnString("bad")), ::testing::ExitedWithCode(1), "OldError: bad");
}

}  // namespace
