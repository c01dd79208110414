// A mailbox cut into parts, driven step by step on one thread: a helper
// conversion takes each part the writer has not reached, converts it into
// its buffer, and the writer writes it in order or converts itself the
// parts no helper took. The target and the findings must be those of the
// conversion that is not cut.
#include "mailbox/mailbox_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/resources.h"
#include "core/text_ids.h"
#include "eudora/eudora_settings.h"
#include "mailbox/mailbox_conversion.h"
#include "mailbox/mime_type_map.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/eudora_mailbox_generator.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_drive.h"

namespace {

using testing_support::FaultFileSystem;
using testing_support::FsOperation;
using testing_support::ScopedFileSystem;

// What a conversion wrote and found.
struct Converted {
    std::string target;
    mailbox::ConversionFindings findings;
    size_t parts = 0;        // 0: not cut
    size_t partsHelped = 0;  // converted by the helper
};

// Empty when equal; else where the two first differ.
std::string Difference(const std::string& actual, const std::string& expected) {
    if (actual == expected)
        return {};
    const size_t at = static_cast<size_t>(
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first -
        actual.begin());
    const size_t from = at < 60 ? 0 : at - 60;
    return "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size()) +
           ", first difference at " + std::to_string(at) +
           "\n  written:  " + actual.substr(from, 120) +
           "\n  expected: " + expected.substr(from, 120);
}

std::string Described(const mailbox::ConversionFindings& found) {
    std::string text = std::to_string(found.counted) + " " + std::to_string(found.messages) + " " +
                       std::to_string(found.attachmentsMissing) + " " +
                       std::to_string(found.attachmentsEmbedded) + "\n";
    for (const std::string& file : found.attachmentFiles)
        text += file + "\n";
    for (const core::Failure& failure : found.unreadableAttachments)
        text += "unreadable " + failure.argument + "\n";
    const mailbox::ModernCounts& m = found.modern;
    for (const uint64_t count : {m.html, m.enriched, m.flowed, m.utf8, m.charset, m.signedToMixed,
                                 m.lengthDropped, m.spaced, m.lineEnds, m.embedded, m.senderFilled,
                                 m.dateAdded, m.status, m.priority, m.label})
        text += std::to_string(count) + " ";
    return text;
}

class MailboxPartsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
        drive.MakeDirectory("PROFILE");
        settings.eudoraDir = drive.Dos("EUDORA\\");
    }

    // A generated mailbox read through its table: attachments found and
    // missing, separators that fail the rules, lines longer than a buffer.
    void Arrange(uint64_t seed) {
        testing_support::WriteTableMailbox(drive, seed, "BIG");
        std::string ini;
        if (eudora::FindEudoraIni(settings.eudoraDir, ini))
            types.LoadMimeMappings(ini);
        else
            ini.clear();
        settings.attachmentFolder = eudora::AttachmentFolderOf(settings.eudoraDir, ini);
        settings.types = &types;
    }

    // Converts the mailbox, cut when cut is given; the helper takes every
    // part it can (none unless helped), and its reads fail from its
    // failingRead-th on.
    Converted Convert(const mailbox::CutSizes* cut, bool helped,
                      std::optional<size_t> failingRead = std::nullopt) {
        Converted result;
        if (cut != nullptr)
            settings.cut = *cut;
        mailbox::MailboxConversion writer(settings);
        mailbox::MailboxConversion helper(settings);
        EXPECT_TRUE(writer.Allocate(0));
        EXPECT_TRUE(helper.Allocate(writer.lineLimit()));
        writer.StartSource(drive.Dos("EUDORA\\BIG.MBX"));
        for (bool checked = false; !checked;)
            writer.source().CheckStep(checked);
        EXPECT_TRUE(writer.source().usesTable());
        EXPECT_TRUE(writer.source().Open());
        const std::string target = drive.Dos("PROFILE\\BIG");
        EXPECT_TRUE(writer.replacement().Open(target, {drive.Dos("EUDORA\\BIG.MBX")}));
        if (cut != nullptr)
            writer.AllowCut(1, [] {});
        EXPECT_TRUE(writer.Begin("BIG", writer.replacement().temporaryPath(), false));
        mailbox::MailboxParts* parts = writer.parts();
        result.parts = parts != nullptr ? parts->count() : 0;
        FaultFileSystem faults(platform::HostFiles());
        ScopedFileSystem installed(faults);
        bool done = false;
        bool converting = true;
        while (converting && !done) {
            mailbox::PartBuffer* buffer = nullptr;
            const std::optional<size_t> part =
                parts != nullptr && helped ? parts->HandOut(buffer) : std::nullopt;
            if (part) {
                if (failingRead && result.partsHelped == 1)
                    faults.FailCall(FsOperation::read, *failingRead, platform::FsResult::ioError,
                                    true);
                helper.BeginPart(*parts, *part, *buffer);
                for (bool partDone = false; !partDone && helper.Step(partDone);) {
                }
                faults.ClearFaults();
                parts->Converted(*part, helper.EndPart(*buffer));
                ++result.partsHelped;
            }
            converting = writer.Step(done);
        }
        result.findings = writer.TakeFindings();
        if (done) {
            EXPECT_TRUE(writer.replacement().Commit());
        }
        writer.Close();
        result.target = drive.Read("PROFILE/BIG");
        return result;
    }

    testing_support::TempDrive drive;
    mailbox::MimeTypeMap types;
    mailbox::ConversionSettings settings;
};

// Every entry a part of its own (every cut point of the mailbox at once),
// buffers that some parts' attachments outgrow, buffers no part fits,
// larger parts, and no helper at all.
TEST_F(MailboxPartsTest, EveryCutComesOutAsTheWholeConversion) {
    struct Case {
        mailbox::CutSizes cut;
        bool helped;
    };
    const Case cases[] = {{{0, 1, 1 << 20}, true},
                          {{0, 1, 4096}, true},
                          {{0, 1, 16}, true},
                          {{0, 3000, 1 << 16}, true},
                          {{0, 1, 1 << 20}, false}};
    for (uint64_t seed = 0; seed < 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Arrange(0xC0DE + seed);
        for (const bool modern : {false, true}) {
            SCOPED_TRACE(modern ? "modern" : "default");
            settings.modern = modern;
            const Converted whole = Convert(nullptr, false);
            ASSERT_TRUE(whole.findings.counted);
            EXPECT_EQ(whole.parts, 0u);
            for (const Case& c : cases) {
                SCOPED_TRACE("parts of " + std::to_string(c.cut.partInput) + ", buffers of " +
                             std::to_string(c.cut.partBuffer) + (c.helped ? "" : ", no helper"));
                const Converted cut = Convert(&c.cut, c.helped);
                EXPECT_GT(cut.parts, 1u);
                // A part whose messages outgrow every buffer is never handed out.
                EXPECT_EQ(cut.partsHelped > 0, c.helped && c.cut.partBuffer > 16);
                const std::string difference = Difference(cut.target, whole.target);
                EXPECT_TRUE(difference.empty()) << difference;
                EXPECT_EQ(Described(cut.findings), Described(whole.findings));
                if (HasFailure())
                    return;
            }
        }
    }
}

// A read that fails in a part a helper converts fails the mailbox, when the
// writer reaches that part, as a failed read fails one not cut.
TEST_F(MailboxPartsTest, AFailedReadInAHelpedPartFailsTheMailbox) {
    Arrange(0xC0DE);
    const mailbox::CutSizes cut{0, 1, 1 << 20};
    for (size_t read = 1; read <= 2; ++read) {
        SCOPED_TRACE("read " + std::to_string(read));
        const Converted failed = Convert(&cut, true, read);
        ASSERT_TRUE(failed.findings.failure);
        EXPECT_EQ(*failed.findings.failure,
                  (core::Failure{core::TextId::kMailboxDiskError, "BIG"}));
        EXPECT_FALSE(failed.findings.counted);
        EXPECT_FALSE(drive.Exists("PROFILE/BIG"));
    }
}

}  // namespace
