/*
 * Checks that IsSuiteProgramName compares a program name with an expected .exe name without regard
 * to case, accepts it with the extension left off, and rejects longer names and an empty one.
 */
#include "quillpost/running_suite.h"

#include <gtest/gtest.h>

namespace {

TEST(SuiteDetectionTest, ProgramNames) {
    EXPECT_TRUE(quillpost::IsSuiteProgramName("lumivard.exe", "lumivard.exe"));
    EXPECT_TRUE(quillpost::IsSuiteProgramName("LUMIVARD.EXE", "lumivard.exe"));
    EXPECT_TRUE(quillpost::IsSuiteProgramName("lumivard", "lumivard.exe"));
    EXPECT_TRUE(quillpost::IsSuiteProgramName("Lumivard", "lumivard.exe"));
    EXPECT_FALSE(quillpost::IsSuiteProgramName("lumivard2.exe", "lumivard.exe"));
    EXPECT_FALSE(quillpost::IsSuiteProgramName("lumivard.exe.bak", "lumivard.exe"));
    EXPECT_FALSE(quillpost::IsSuiteProgramName("", "lumivard.exe"));
}

}  // namespace
