// The stored form of the external viewers: one text per viewer of the
// enabled word, the executable and the packed template joined by
// "%SEPARATOR%", read back only when it splits into exactly three parts.
#include <gtest/gtest.h>

#include <QVariantMap>

#include "util/ExternalViewerList.h"

namespace {

using type::ExternalViewer;

TEST(ExternalViewerStoredForm, ViewersAreWrittenInTheirThreePartForm) {
    EXPECT_EQ(::util::externalViewerToStoredText(
                  ExternalViewer("rv", "/usr/bin/rv", "{FRAME_FILEPATH}", true)),
              QStringLiteral("true%SEPARATOR%/usr/bin/rv%SEPARATOR%{FRAME_FILEPATH}"));
    EXPECT_EQ(::util::externalViewerToStoredText(ExternalViewer("x", "", "", false)),
              QStringLiteral("false%SEPARATOR%%SEPARATOR%"));
    // Quotes of the template are replaced as the preference store keeps them.
    EXPECT_EQ(
        ::util::externalViewerToStoredText(
            ExternalViewer("q", "/opt/a b/view", "-t \"it's\" {FRAME_START}", true)),
        QStringLiteral(
            "true%SEPARATOR%/opt/a b/view%SEPARATOR%-t ||INVERTED_COMMAS||it||INVERTED_COMMA||s"
            "||INVERTED_COMMAS|| {FRAME_START}"));
}

TEST(ExternalViewerStoredForm, StoredTextsReadAsViewersOnlyWithThreeParts) {
    struct Case {
        const char* text;
        bool isViewer;
        bool enabled;
        const char* executable;
        const char* arguments;
    };
    const Case cases[] = {
        {"TRUE%SEPARATOR%/usr/bin/djv%SEPARATOR%", true, true, "/usr/bin/djv", ""},
        {"true%SEPARATOR%/usr/bin/djv", false, false, "", ""},
        {"false%SEPARATOR%a%SEPARATOR%b", true, false, "a", "b"},
        {"untrue!%SEPARATOR%a%SEPARATOR%b", true, true, "a",
         "b"},  // "true" anywhere in the first part
        {"%SEPARATOR%%SEPARATOR%", true, false, "", ""},
        {"true%SEPARATOR%a%SEPARATOR%b%SEPARATOR%c", false, false, "", ""},
        {"", false, false, "", ""},
        {"true%separator%a%separator%b", false, false, "", ""},  // the separator is case-sensitive
        {"true%SEPARATOR%\"/x y/v\"%SEPARATOR%||INVERTED_COMMAS||{FRAME_PATH}||INVERTED_COMMAS|| "
         "'k'",
         true, true, "\"/x y/v\"", "\"{FRAME_PATH}\" 'k'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExternalViewer viewer("untouched", "u", "u", false);
        ASSERT_EQ(::util::externalViewerFromStoredText("name", QString::fromUtf8(c.text), &viewer),
                  c.isViewer);
        if (!c.isViewer) {
            EXPECT_EQ(viewer, ExternalViewer("untouched", "u", "u", false));
            continue;
        }
        EXPECT_EQ(viewer.name(), QStringLiteral("name"));
        EXPECT_EQ(viewer.enabled(), c.enabled);
        EXPECT_EQ(viewer.executable(), QString::fromUtf8(c.executable));
        EXPECT_EQ(viewer.commandLineArguments(), QString::fromUtf8(c.arguments));
    }
}

TEST(ExternalViewerStoredForm, ListsRoundTripAndKeepWhatDidNotReadAsAViewer) {
    QMap<QString, ExternalViewer> viewers;
    viewers.insert("djv view",
                   ExternalViewer("djv view", "/opt/my apps/djv \"beta\"",
                                  "--seq \"{FRAME_HASHED_FILEPATH}\" -s '{FRAME_START}'", true));
    viewers.insert("off", ExternalViewer("off", "C:/Programs/v.exe", "", false));
    const QVariantMap stored = ::util::externalViewersToStored(viewers);
    EXPECT_EQ(stored.keys(), (QStringList{"djv view", "off"}));
    EXPECT_EQ(::util::externalViewersFromStored(stored), viewers);
    EXPECT_TRUE(::util::externalViewersFromStored(QVariantMap()).isEmpty());
    EXPECT_TRUE(::util::externalViewersToStored({}).isEmpty());

    // An entry that is not a viewer never reaches the caller's list; the
    // write-back keeps it unless a viewer took its name. A removed viewer is gone.
    QVariantMap previous = stored;
    previous.insert("broken", "true%SEPARATOR%two parts");
    previous.insert("taken", "junk");
    EXPECT_EQ(::util::externalViewersFromStored(previous).keys(), (QStringList{"djv view", "off"}));
    QMap<QString, ExternalViewer> edited = viewers;
    edited.remove("off");
    edited.insert("taken", ExternalViewer("taken", "/bin/v", "{FRAME_FILEPATH}", true));
    const QVariantMap written = ::util::externalViewersToStored(edited, previous);
    EXPECT_EQ(written.keys(), (QStringList{"broken", "djv view", "taken"}));
    EXPECT_EQ(written.value("broken"), QVariant("true%SEPARATOR%two parts"));
    EXPECT_EQ(written.value("taken"), QVariant("true%SEPARATOR%/bin/v%SEPARATOR%{FRAME_FILEPATH}"));

    // Every viewer is written; one holding the separator then reads back as
    // an entry that is no viewer, which later write-backs keep.
    QMap<QString, ExternalViewer> bad;
    bad.insert("sep", ExternalViewer("sep", "/bin/a%SEPARATOR%b", "", true));
    bad.insert("sep2", ExternalViewer("sep2", "/bin/a", "x %SEPARATOR% y", true));
    EXPECT_FALSE(::util::externalViewerStorable(bad.first()));
    const QVariantMap badStored = ::util::externalViewersToStored(bad);
    EXPECT_EQ(badStored.keys(), (QStringList{"sep", "sep2"}));
    EXPECT_TRUE(::util::externalViewersFromStored(badStored).isEmpty());
    EXPECT_EQ(::util::externalViewersToStored({}, badStored), badStored);
}

}  // namespace
