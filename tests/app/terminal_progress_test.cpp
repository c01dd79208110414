/*
 * Sends progress reports and one message through the core functions while a progress line object
 * lives, then compares every byte that reached standard error.
 */
#include "app/terminal_progress.h"

#include <gtest/gtest.h>

#include "core/messages.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/platform/host_scopes.h"

namespace {

TEST(TerminalProgressTest, OneUpdatingLineThatMessagesClearFirstAndNeverGoesBack) {
    platform::InstallResources(&resources::ProgramResources());
    ASSERT_TRUE(core::LoadProgramTexts());
    testing_support::ScopedStandardError standardError;
    {
        app::TerminalProgress line;
        core::ReportProgress(core::TextId::kImportingMailboxes, 5);
        // A repeat of the same text and percentage prints nothing, so 5% is expected once.
        core::ReportProgress(core::TextId::kImportingMailboxes, 5);
        core::ReportProgress(core::TextId::kImportingMailboxes, 42);
        core::ShowMessage(core::TextId::kUnableToOpenFile, "C:\\X");
        core::ReportProgress(core::TextId::kImportingMailboxes, 40);  // never back
        core::ReportProgress(core::TextId::kConvertingAddressBooks, 100);
    }
    // The object's scope has ended, so this report must leave no 7% behind.
    core::ReportProgress(core::TextId::kImportingMailboxes, 7);
    // Each wipe has as many blanks as the line it covers: 26 for "Importing Mailboxes... 42%", 32
    // for the address book line at 100%.
    EXPECT_EQ(standardError.Text(),
              "\rImporting Mailboxes... 5%"
              "\rImporting Mailboxes... 42%"
              "\r                          \r"
              "postrider-import: Unable to open file: C:\\X\n"
              "\rImporting Mailboxes... 42%"
              "\rConverting address books... 100%"
              "\r                                \r");
}

}  // namespace
