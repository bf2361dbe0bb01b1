/*
 * Checks the lookups that turn symbolic names into numbers and configuration values into readable
 * text, and the sorted listing that prints those translations. No farm is needed, as these tests
 * work on plain values.
 */
#include <gtest/gtest.h>

#include <string>

#include "api/VnApiConfig.h"
#include "config/VnFlags.h"

TEST(VnApiConstants, SymbolicNamesAreExactAndCaseSensitive) {
    // The last four rows are near misses: wrong case, a trailing blank and an empty name all give
    // 0, the result for a name that is not known.
    struct Case {
        const char* name;
        int value;
    } cases[] = {
        {"VN_COMMAND_SHOVE_JOB", 225},      {"VN_REVERSE", 1},
        {"VN_COMMAND_REMOVE_JOB", 201},     {"VN_COMMAND_RESET_JOB", 231},
        {"VN_COMMAND_RETIRE_WORK", 615},    {"VN_COMMAND_RETRY_WORK", 604},
        {"VN_ADMIN_ORDER_ACTION_RESET", 8}, {"VN_ADMIN_ORDER_ACTION_REVERIFY_WORKERS", 12},
        {"vn_command_shove_job", 0},        {"vn_reverse", 0},
        {"VN_COMMAND_SHOVE_JOB ", 0},       {"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vnCONST(VnString(c.name)), c.value) << c.name;
    }
}

TEST(VnApiConstants, ConfigurationValuesTranslateBothWays) {
    // Asked from the library so that the client_flags rows can test both directions without
    // spelling out the name; 0x80 is the 128 used there.
    const std::string clientName = vn_client_flag_string(0x80).str();
    // Flag values are sums of bits, so "5" is 1 + 4 and gives two names, and two names give back 3
    // as 1 + 2. An unknown flag field or mode number gives an empty text, while a plain setting
    // such as the port passes through unchanged.
    struct Case {
        const char* name;
        const char* value;
        std::string expected;
    } cases[] = {
        {"client_flags", "128", clientName},
        {"client_flags", clientName.c_str(), "128"},
        {"job_flags", "uninterruptible,mail", "1025"},
        {"worker_flags", "5", "dedicated,auto_mount"},
        {"supervisor_verbosity", "0", vn_supelog_flag_string(0).str()},
        {"supervisor_mode_flags", "reject_submit,stop_activity", "3"},
        {"supervisor_default_security", "1", "submit_job"},
        {"unknown_flags", "5", ""},
        {"supervisor_preempt_policy", "2", "aggressive"},
        {"supervisor_smart_share_preempt_policy", "passive", "1"},
        {"supervisor_smart_share_mode", "1", "jobs"},
        {"supervisor_smart_share_mode", "99", ""},
        {"supervisor_port", "50001", "50001"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vn_conf_param_to_string_or_integer(VnString(c.name), VnString(c.value)).str(),
                  c.expected)
            << c.name << "=" << c.value;
    }
    // The flags-only function gives an empty text for a setting that is not a flag field, where
    // the general one returns the value.
    EXPECT_EQ(vn_flags_to_string_or_integer(VnString("supervisor_port"), VnString("1")).str(), "");
    EXPECT_EQ(vn_cmp_strings(VnString("b"), VnString("a")), 1);
    EXPECT_EQ(vn_cmp_strings(VnString("a"), VnString("b")), -1);
    EXPECT_EQ(vn_cmp_strings(VnString("a"), VnString("a")), 0);
}

TEST(VnApiConstants, DisplayPrintsSortedOptionsWithTheirTranslations) {
    VnConfig config;
    // Added out of order on purpose, so the sorted output cannot come from insertion order. Only
    // worker_flags has a translation to show in brackets.
    config.option("b", "2");
    config.option("a", "1");
    config.option("worker_flags", "1");
    ::testing::internal::CaptureStdout();
    vndisplayconfig(config);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "items: 3\n"
              "0: a=1\n"
              "1: b=2\n"
              "2: worker_flags=1 (dedicated)\n");
}
