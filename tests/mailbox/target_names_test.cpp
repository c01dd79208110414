/*
 * Checks the target paths that TargetPathsOf gives for a list of mailboxes, comparing whole
 * vectors so that order and count matter as well as names. Each case feeds its (name, file) pairs
 * through a StringPairList, and its expected targets stand at the same positions as the entries
 * they belong to. The program texts are loaded once, before the first test of the suite runs.
 */
#include "mailbox/target_names.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/resources.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"

namespace {

constexpr std::string_view kRoot = "C:\\P\\Mail\\Eudora.sbd\\";

class TargetNamesTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
    }
};

// Names that cannot meet: each entry (name, file) gets its own target below
// the root, and the names of today stay where nothing meets.
TEST_F(TargetNamesTest, NoTwoEntriesOfOneTargetFolderMeet) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> mailboxes;
        std::vector<std::string> targets;  // below the root
    };
    // A counter goes on the name that would collide, before .sbd is added for a folder: Old.sbd
    // would share a directory with the folder Old, so it becomes Old.sbd (2) and then Old.sbd
    // (2).sbd. Where two names differ in case alone, the file names NOTES1 and NOTES2 decide
    // instead.
    const Case cases[] = {
        {"unique names stay, folders become .sbd",
         {{"In", "C:\\E\\IN.MBX"}, {"Work\\Budget", "C:\\E\\WORK.FOL\\BUDGET.MBX"}},
         {"In", "Work.sbd\\Budget"}},
        {"the same name in Windows-1252 and in UTF-8",
         {{"caf\xe9", "C:\\E\\caf\xe9.mbx"}, {"caf\xc3\xa9", "C:\\E\\caf\xc3\xa9.mbx"}},
         {"caf\xc3\xa9", "caf\xc3\xa9 (2)"}},
        {"a descmap path beside the folder it names",
         {{"sub\\b", "C:\\E\\sub\\b.mbx"}, {"sub\\b", "C:\\E\\sub.fol\\b.mbx"}},
         {"sub.sbd\\b", "sub.sbd\\b (2)"}},
        {"names that differ in case take their file names",
         {{"Notes", "C:\\E\\NOTES1.MBX"}, {"NOTES", "C:\\E\\NOTES2.MBX"}},
         {"NOTES1", "NOTES2"}},
        {"the suite's own names",
         {{"X", "C:\\E\\X.MBX"}, {"X.snm", "C:\\E\\X.snm.mbx"}, {"Y.SBD", "C:\\E\\Y.SBD.mbx"}},
         {"X", "X.snm (2)", "Y.SBD (2)"}},
        {"a mailbox named as a folder's directory",
         {{"Proj.sbd", "C:\\E\\Proj.sbd.mbx"}, {"Proj\\In", "C:\\E\\Proj.fol\\In.mbx"}},
         {"Proj.sbd (2)", "Proj.sbd\\In"}},
        {"a folder named as the suite names",
         {{"Old.sbd\\In", "C:\\E\\OLD.FOL\\IN.MBX"}, {"Old\\In", "C:\\E\\OLD2.FOL\\IN.MBX"}},
         {"Old.sbd (2).sbd\\In", "Old.sbd\\In"}},
        {"an entry without a file", {{"In", ""}, {"In", "C:\\E\\IN.MBX"}}, {"", "In"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::StringPairList list;
        for (const auto& [name, path] : c.mailboxes)
            list.Add(name, path);
        std::vector<std::string> expected;
        // An empty target stays empty instead of turning into the bare root; that is the result
        // expected for an entry without a file.
        for (const std::string& target : c.targets)
            expected.push_back(target.empty() ? "" : std::string(kRoot) + target);
        EXPECT_EQ(mailbox::TargetPathsOf(kRoot, list), expected);
    }
}

}  // namespace
