/*
 * Compares, byte for byte, what the progress line leaves on standard error.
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
        // The inner block destroys the line before the text is compared, which adds the last
        // blanking.
        app::TerminalProgress line;
        line.Show(core::TextId::kImportingMailboxes, 5);
        line.Show(core::TextId::kImportingMailboxes, 5);
        line.Show(core::TextId::kImportingMailboxes, 42);
        core::ShowMessage(core::TextId::kUnableToOpenFile, "C:\\X");
        line.Show(core::TextId::kImportingMailboxes, 40);  // never back
        line.Show(core::TextId::kConvertingAddressBooks, 100);
    }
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
