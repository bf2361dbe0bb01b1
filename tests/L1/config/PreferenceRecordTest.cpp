// A preference record needs its key and its type; the level may be empty.
#include <gtest/gtest.h>

#include "config/Preference.h"
#include "exception/AssertionFailureError.h"

namespace {

QString refusal(const QString& key, const QString& type) {
    try {
        preference::Preference record(key, type, QString(), 1, "ana", 0, false, 0);
    } catch (const exception::AssertionFailureError& e) {
        return e.furtherInformation();
    }
    return QString();
}

TEST(PreferenceRecord, KeyThenTypeAreRequired) {
    EXPECT_EQ(refusal("", ""), "Preference key cannot be empty");
    EXPECT_EQ(refusal("", "text"), "Preference key cannot be empty");
    EXPECT_EQ(refusal("UI_FONT_SIZE", ""), "Preference type cannot be empty");
    EXPECT_EQ(refusal("UI_FONT_SIZE", "integer"), QString());
}

}  // namespace
