#include "core/string_pair_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StringPairListTest, NamesAndValuesStayInStep) {
    core::StringPairList list;
    list.Add("IN", "C:\\EUDORA\\IN.MBX");
    list.Add("WORK\\", "");
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.NameAt(1), "WORK\\");
    EXPECT_EQ(list.ValueAt(1), "");
    EXPECT_EQ(list.ValueAt(0), "C:\\EUDORA\\IN.MBX");

    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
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
