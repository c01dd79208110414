/*
 * Builds small folders on a temporary drive, which the code under test sees as C:, and asks
 * IsEudoraDirectory about them in two modes: with both mailboxes demanded, and with the directory
 * alone. The program texts are loaded once for the suite, while each test gets a fresh drive.
 */
#include "eudora/eudora_directory.h"

#include <gtest/gtest.h>

#include "core/resources.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/temp_drive.h"

namespace {

using eudora::IsEudoraDirectory;
using eudora::MailboxCheck;

class EudoraDirectoryTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
    }

    testing_support::TempDrive drive;
};

TEST_F(EudoraDirectoryTest, FoundDirectoriesNeedBothMailboxes) {
    // The names are written in mixed case, so the mailbox lookup has to ignore case.
    drive.Write("EUDORA/In.mbx", "");
    drive.Write("EUDORA/OUT.MBX", "");
    drive.Write("OLD/in.mbx", "");
    drive.MakeDirectory("OLD/out.mbx");
    drive.Write("HALF/in.mbx", "");
    EXPECT_TRUE(IsEudoraDirectory("C:\\EUDORA\\", MailboxCheck::withMailboxes));
    EXPECT_TRUE(IsEudoraDirectory("C:\\EUDORA", MailboxCheck::withMailboxes));
    // The existence test takes any entry, as Eudora's own check did.
    EXPECT_TRUE(IsEudoraDirectory("C:\\OLD\\", MailboxCheck::withMailboxes));
    // HALF has only in.mbx: one mailbox of the two is not enough.
    EXPECT_FALSE(IsEudoraDirectory("C:\\HALF\\", MailboxCheck::withMailboxes));
    EXPECT_FALSE(IsEudoraDirectory("C:\\NONE\\", MailboxCheck::withMailboxes));
}

TEST_F(EudoraDirectoryTest, ChosenDirectoryOnlyHasToExist) {
    drive.MakeDirectory("EMPTY");
    // No trailing backslash and no mailboxes: neither is needed in this mode.
    EXPECT_TRUE(IsEudoraDirectory("C:\\EMPTY", MailboxCheck::directoryOnly));
    EXPECT_FALSE(IsEudoraDirectory("C:\\NONE\\", MailboxCheck::directoryOnly));
    // An empty choice is the backslash alone, which is no existing directory.
    EXPECT_FALSE(IsEudoraDirectory("", MailboxCheck::directoryOnly));
}

}  // namespace
