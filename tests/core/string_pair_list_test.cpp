/*
 * Checks that the list keeps names and values paired by index through adding, removing, replacing
 * and clearing, and that lookup by name is case-sensitive and returns the earliest match. An index
 * past the end must leave the list as it is when changing it and give false when reading it.
 */
#include "core/string_pair_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StringPairListTest, NamesAndValuesStayInStep) {
    core::StringPairList list;
    list.Add("IN", "C:\\EUDORA\\IN.MBX");
    list.Add("WORK\\", "");
    list.Add("OUT", "C:\\EUDORA\\OUT.MBX");
    list.RemoveAt(1);
    // Two entries are left and OUT has moved from index 2 to 1, so index 7 must be ignored.
    list.RemoveAt(7);
    ASSERT_EQ(list.Count(), 2u);
    std::string name;
    std::string value;
    ASSERT_TRUE(list.Get(1, name, value));
    EXPECT_EQ(name, "OUT");
    EXPECT_EQ(value, "C:\\EUDORA\\OUT.MBX");
    EXPECT_FALSE(list.Get(2, name, value));

    list.Set(0, "TRASH", "C:\\EUDORA\\TRASH.MBX");
    list.SetValue(1, "");
    list.Set(5, "NONE", "");
    list.SetValue(5, "");
    EXPECT_EQ(list.NameAt(0), "TRASH");
    EXPECT_EQ(list.ValueAt(0), "C:\\EUDORA\\TRASH.MBX");
    EXPECT_EQ(list.ValueAt(1), "");
    EXPECT_EQ(list.Count(), 2u);

    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_FALSE(list.Get(0, name, value));
}

TEST(StringPairListTest, FindByNameIsExactAndTakesTheFirst) {
    core::StringPairList list;
    list.Add("In", "first");
    list.Add("IN", "upper");
    list.Add("In", "second");
    std::string value;
    ASSERT_TRUE(list.FindByName("In", value));
    EXPECT_EQ(value, "first");
    ASSERT_TRUE(list.FindByName("IN", value));
    EXPECT_EQ(value, "upper");
    EXPECT_FALSE(list.FindByName("in", value));
    EXPECT_FALSE(list.FindByName("In ", value));
}

}  // namespace
