#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/VnContentRegistry.h"
#include "core/VnPack.h"

namespace {

// The running-instance, assignment and supervisor records that arrive as a
// message's content are created from their codes; the records that only
// travel inside others (the duty, the graph records) are not.
TEST(VnRunRegistry, MessageContentsAreCreatedFromTheirCodes) {
    struct Row {
        int code;
        const char* xml;
    };
    const Row rows[] = {
        {25, "assignment"},    {26, "assignment_list"},    {43, "report"}, {45, "duty_list"},
        {93, "request"},       {94, "request_list"},       {133, "post"},  {134, "post_list"},
        {152, "subscription"}, {153, "subscription_list"}, {172, "supe"},  {173, "supe_list"},
    };
    for (const Row& r : rows) {
        std::unique_ptr<VnPack> p(VnContentRegistry::create(r.code));
        ASSERT_NE(p, nullptr) << r.code;
        EXPECT_EQ(p->type(), r.code);
        const VnString xml = p->typeXML();
        EXPECT_EQ(xml.str(), r.xml) << r.code;
        EXPECT_TRUE(VnContentRegistry::registered(r.code));
    }
    for (int inner : {44, 111, 112, 114, 115, 116}) {
        EXPECT_EQ(VnContentRegistry::create(inner), nullptr) << inner;
    }
}

}  // namespace
