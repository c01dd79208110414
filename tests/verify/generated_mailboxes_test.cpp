// The proof against the import's exact output for generated mailboxes of
// every shape (separators, folded and multipart headers, escaped lines,
// binary and long lines, attachment lines, line ends, tables): each is
// proven whole, and each with one byte changed is not.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/resources.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/eudora_mailbox_generator.h"
#include "tests/support/temp_drive.h"
#include "verify/mailbox_proof.h"

namespace {

using testing_support::TempDrive;

constexpr int kMailboxes = 100;

// A byte of the output to change: any but a line break, and none of a part's
// type, which the proof does not check against Eudora's mappings.
size_t DamagePosition(const std::string& bytes, testing_support::SeededRandom& random) {
    for (;;) {
        const size_t at = random.Below(bytes.size());
        if (bytes[at] == '\r' || bytes[at] == '\n')
            continue;
        const size_t lineStart =
            bytes.rfind('\n', at) == std::string::npos ? 0 : bytes.rfind('\n', at) + 1;
        const std::string_view line(bytes.data() + lineStart, at - lineStart);
        if (line.starts_with("Content-Type: ") && bytes.find("; name=\"", lineStart) > at &&
            bytes.find("; name=\"", lineStart) < bytes.find('\n', lineStart))
            continue;
        return at;
    }
}

TEST(GeneratedMailboxesTest, TheImportsOutputIsProvenAndEveryChangedByteIsNot) {
    platform::InstallResources(&resources::ProgramResources());
    ASSERT_TRUE(core::LoadProgramTexts());
    testing_support::SourceTexts texts;
    for (const std::string& marker : core::Texts().attachmentMarkers) {
        if (!marker.empty())
            texts.markers.push_back(marker);
    }
    texts.attachmentKey = core::Texts().attachmentKey;
    TempDrive drive;
    testing_support::MailboxGenerator generator(1998, texts);
    for (const testing_support::GeneratedFile& file : generator.files())
        drive.Write(file.relative, file.bytes);
    testing_support::SeededRandom random(22);
    verify::MailboxProof proof(drive.Dos("EUDORA"), false);
    const verify::MailboxItem item{"In",
                                   drive.Dos("EUDORA/IN.MBX"),
                                   drive.Dos("MAIL/IN"),
                                   core::TargetAction::created,
                                   std::nullopt,
                                   false};
    for (int i = 0; i < kMailboxes; ++i) {
        SCOPED_TRACE(i);
        const testing_support::GeneratedMailbox mailbox =
            generator.Generate(testing_support::MailboxShape{});
        drive.Write("EUDORA/IN.MBX", mailbox.mbx);
        std::filesystem::remove(drive.Host("EUDORA/IN.TOC"));
        if (!mailbox.toc.empty())
            drive.Write("EUDORA/IN.TOC", mailbox.toc);
        drive.Write("MAIL/IN", mailbox.converted);
        const verify::ProofResult whole = proof.Prove(item);
        EXPECT_EQ(whole.verdict, verify::Verdict::proven)
            << static_cast<int>(whole.difference) << " at " << whole.position << ": "
            << whole.expected << " / " << whole.found;
        EXPECT_EQ(whole.proven, mailbox.messages.size());
        if (mailbox.converted.empty())
            continue;
        std::string damaged = mailbox.converted;
        const size_t at = DamagePosition(damaged, random);
        damaged[at] = damaged[at] == 'x' ? 'y' : 'x';
        drive.Write("MAIL/IN", damaged);
        EXPECT_EQ(proof.Prove(item).verdict, verify::Verdict::differs) << "byte " << at;
    }
}

}  // namespace
