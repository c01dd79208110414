#include "wizard/ui_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UiHelpersTest, RemoveTrailingBackslashDropsOne) {
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"\\", ""},
        {"c:\\", "c:"},
        {"c:\\mail\\", "c:\\mail"},
        {"c:\\mail\\\\", "c:\\mail\\"},
        {"c:\\mail", "c:\\mail"},
    };
    for (const auto& c : cases) {
        std::string path = c.path;
        wizard::RemoveTrailingBackslash(path);
        EXPECT_EQ(path, c.expected) << "for " << c.path;
    }
}

}  // namespace
