/*
 * Checks lookups of custom resources and strings against a small bundle built here. The installed
 * bundle is one setting shared by all tests, so the fixture installs kBundle before each test and
 * restores the earlier one after it. A test can therefore install a null bundle midway without
 * affecting the next.
 */
#include "platform/resource_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const uint8_t kListBytes[] = {1, 0, 2, 'a', 'b'};
const uint8_t kTextBytes[] = {2, 'x', 'y'};

const platform::CustomResource kCustom[] = {
    {12000, 5, kListBytes, sizeof kListBytes},
    {13000, 5, kTextBytes, sizeof kTextBytes},
};

// Each length is given apart from the text, so an entry can hold a NUL inside: the 3 of id 9
// counts a, NUL and b.
const platform::StringResource kStrings[] = {
    {7, "hello", 5},
    {8, "", 0},
    {9, "a\0b", 3},
};

const platform::ResourceBundle kBundle{kCustom, kStrings};

// Installs the test bundle for one test and puts the previous one back.
class ResourceStore : public testing::Test {
  protected:
    void SetUp() override { previous_ = platform::InstallResources(&kBundle); }
    void TearDown() override { platform::InstallResources(previous_); }

  private:
    const platform::ResourceBundle* previous_ = nullptr;
};

TEST_F(ResourceStore, InstallReturnsTheBundleBefore) {
    EXPECT_EQ(platform::InstallResources(nullptr), &kBundle);
    // This also puts kBundle back after the null install.
    EXPECT_EQ(platform::InstallResources(&kBundle), nullptr);
}

TEST_F(ResourceStore, FindsCustomResourcesByTypeAndId) {
    auto list = platform::FindCustomResource(12000, 5);
    ASSERT_EQ(list.size(), sizeof kListBytes);
    // Comparing addresses shows that the result views the bundle's own bytes and is no copy.
    EXPECT_EQ(list.data(), kListBytes);
    EXPECT_EQ(platform::FindCustomResource(13000, 5).data(), kTextBytes);
    EXPECT_TRUE(platform::FindCustomResource(14000, 5).empty());
    EXPECT_TRUE(platform::FindCustomResource(12000, 6).empty());

    platform::InstallResources(nullptr);
    EXPECT_TRUE(platform::FindCustomResource(12000, 5).empty());
}

TEST_F(ResourceStore, LoadsStringsAsLoadStringDoes) {
    struct Case {
        const char* name;
        uint16_t id;
        int size;
        int expected;
        std::string text;  // the buffer's string afterwards
    };
    // The size counts the NUL: size 5 leaves room for 4 characters, so hello becomes hell and 4 is
    // returned.
    const Case cases[] = {
        {"fits", 7, 16, 5, "hello"},
        {"fits exactly with its NUL", 7, 6, 5, "hello"},
        {"cut to size - 1", 7, 5, 4, "hell"},
        {"room for the NUL only", 7, 1, 0, ""},
        {"empty text", 8, 16, 0, ""},
        {"missing text", 99, 16, 0, ""},
        {"id of a custom resource only", 5, 16, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[16];
        // The filling makes sure that an expected empty string comes from a NUL the call wrote.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(platform::LoadStringResource(c.id, buffer, c.size), c.expected);
        EXPECT_EQ(std::string(buffer), c.text);
    }
}

TEST_F(ResourceStore, CopiesEmbeddedBytesAndLeavesSmallBuffersAlone) {
    char buffer[8];
    ASSERT_EQ(platform::LoadStringResource(9, buffer, sizeof buffer), 3);
    // The explicit length 4 compares beyond the embedded NUL and takes in the terminator after b.
    EXPECT_EQ(std::string(buffer, 4), std::string("a\0b\0", 4));

    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(platform::LoadStringResource(7, buffer, 0), 0);
    EXPECT_EQ(platform::LoadStringResource(7, buffer, -1), 0);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(platform::LoadStringResource(7, nullptr, 8), 0);
}

TEST_F(ResourceStore, NoBundleHasNoStrings) {
    platform::InstallResources(nullptr);
    char buffer[8] = "x";
    EXPECT_EQ(platform::LoadStringResource(7, buffer, sizeof buffer), 0);
    EXPECT_EQ(buffer[0], '\0');
}

}  // namespace
