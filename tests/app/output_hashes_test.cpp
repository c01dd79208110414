// Every byte the import writes, pinned: the SHA-256 of each file it writes
// into the mail directory, for generated archives, the demo data and the real
// Eudora folder of the peers' data, compared with the digests kept in
// tests/data/output_hashes.txt. The imports run the program's own unattended
// path, once for each number of jobs, each from the same output directory
// as it was before; the summary is the same for every number. With workers,
// mailboxes read through their tables are cut into small parts, so that the
// parts of one mailbox are converted on several of them. To record the digests again, set
// PRIMPORT_RECORD_OUTPUT_HASHES to a file: each case appends its lines there instead of comparing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/run_summary.h"
#include "app/unattended_run.h"
#include "core/import_job.h"
#include "core/resources.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/arguments.h"
#include "tests/support/captured_messages.h"
#include "tests/support/eudora_mailbox_generator.h"
#include "tests/support/sha256.h"
#include "tests/support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CapturedMessages;
using testing_support::TempDrive;

constexpr std::string_view kImport = "-c -eSrc C:\\EUDORA -fldr Eudora";
constexpr std::string_view kMailFolder = "PROFILE/Mail";
// Any mailbox a job's share or more of the run is cut, a part every 2 KiB,
// some of them too large for a worker's buffer.
constexpr mailbox::CutSizes kSmallParts{0, 2048, 16384};
constexpr std::string_view kProfileCatalogue =
    "[Users]\r\nAnn=C:\\PROFILE\r\n[Users Additional Info]\r\nCurrentUser=Ann\r\n";

// Relative path below the output root to the file's SHA-256.
using Digests = std::map<std::string, std::string>;

Digests DigestsBelow(const std::string& root) {
    Digests digests;
    for (const auto& [path, bytes] : testing_support::FilesBelow(root))
        digests[path] = testing_support::Sha256Hex(bytes);
    return digests;
}

// The kept digests of one case: lines "case path digest", the path without
// blanks.
Digests KeptDigests(const std::string& name) {
    std::ifstream in(PRIMPORT_SOURCE_DIR "/tests/data/output_hashes.txt");
    Digests digests;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string caseName, path, digest;
        if (fields >> caseName >> path >> digest && caseName == name)
            digests[path] = digest;
    }
    return digests;
}

std::string Listing(const std::string& name, const Digests& digests) {
    std::string text;
    for (const auto& [path, digest] : digests)
        text += name + " " + path + " " + digest + "\n";
    return text;
}

bool HasLineLongerThan(std::string_view bytes, size_t limit) {
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = bytes.size();
        if (end - start > limit)
            return true;
        start = end + 1;
    }
    return false;
}

testing_support::SourceTexts ProgramSourceTexts() {
    testing_support::SourceTexts texts;
    for (const std::string& marker : core::Texts().attachmentMarkers)
        texts.markers.push_back(marker);
    texts.attachmentKey = core::Texts().attachmentKey;
    return texts;
}

class OutputHashesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
    }

    void MakeProfile() {
        drive.Write("WINDOWS/lmvd.ini", kProfileCatalogue);
        drive.Write("PROFILE/prefs.js", "user_pref(\"mail.server_type\", 1);\r\n");
        drive.MakeDirectory("PROFILE/Mail");
    }

    // Imports the drive's Eudora directory and compares (or records) the
    // digests of everything below outputRoot, for every number of jobs.
    void ImportAndCompare(const std::string& name, std::string_view outputRoot) {
        const std::string root = drive.Host(outputRoot);
        const std::string before = drive.Host("output-before");
        fs::copy(root, before, fs::copy_options::recursive);
        std::string firstSummary;
        for (const unsigned jobs : {1u, 2u, 4u, 16u}) {
            SCOPED_TRACE("jobs " + std::to_string(jobs));
            fs::remove_all(root);
            fs::copy(before, root, fs::copy_options::recursive);
            app::UnattendedRun run(testing_support::Arguments(kImport));
            run.UseJobs(jobs);
            run.UseCutSizes(kSmallParts);
            ASSERT_TRUE((run.CheckKeys() && run.RunSteps()))
                << run.failedStep() << ": " << run.failureReason();
            app::RunEnd end;
            end.succeeded = true;
            const std::string summary = app::SummaryJson(run.report(), end);
            if (jobs == 1)
                firstSummary = summary;
            EXPECT_EQ(summary, firstSummary);
            const Digests written = DigestsBelow(root);
            if (const char* record = std::getenv("PRIMPORT_RECORD_OUTPUT_HASHES")) {
                std::ofstream(record, std::ios::app) << Listing(name, written);
                return;
            }
            const Digests kept = KeptDigests(name);
            ASSERT_FALSE(kept.empty()) << "no digests kept for " << name;
            EXPECT_EQ(written, kept) << "written now:\n" << Listing(name, written);
        }
    }

    TempDrive drive;
    CapturedMessages messages;
};

struct GeneratedCase {
    uint64_t seed;
    int messages;  // per mailbox, on average
};

void PrintTo(const GeneratedCase& generated, std::ostream* out) {
    *out << "seed " << generated.seed;
}

class GeneratedOutputHashesTest : public OutputHashesTest,
                                  public ::testing::WithParamInterface<GeneratedCase> {};

// Three mailboxes (one in a folder) with their tables and attachment files.
TEST_P(GeneratedOutputHashesTest, SameBytesAsRecorded) {
    const testing_support::SourceTexts texts = ProgramSourceTexts();
    testing_support::MailboxGenerator generator(GetParam().seed, texts);
    for (const auto& file : generator.files())
        drive.Write(file.relative, file.bytes);
    MakeProfile();
    testing_support::MailboxShape shape;
    shape.messages = GetParam().messages;
    for (const char* source : {"EUDORA/In", "EUDORA/Out", "EUDORA/Work.fol/Budget"}) {
        const testing_support::GeneratedMailbox mailbox = generator.Generate(shape);
        drive.Write(std::string(source) + ".mbx", mailbox.mbx);
        if (mailbox.tocShape != testing_support::TocShape::none)
            drive.Write(std::string(source) + ".toc", mailbox.toc);
    }
    ImportAndCompare(
        "generated-" + std::to_string(GetParam().seed) + "-" + std::to_string(GetParam().messages),
        kMailFolder);
}

// Seeds 1 to 24 with a few messages a mailbox, and larger mailboxes of many
// buffers (the largest of several MiB).
std::vector<GeneratedCase> GeneratedCases() {
    std::vector<GeneratedCase> cases;
    for (uint64_t seed = 1; seed <= 24; ++seed)
        cases.push_back({seed, 8});
    cases.push_back({101, 300});
    cases.push_back({102, 300});
    cases.push_back({103, 3000});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedOutputHashesTest, ::testing::ValuesIn(GeneratedCases()),
                         [](const auto& test) {
                             return "seed" + std::to_string(test.param.seed) + "x" +
                                    std::to_string(test.param.messages);
                         });

// The cases above cover what the output depends on: every kind of table,
// lines longer than a 16 KiB buffer, attachment files.
TEST(GeneratedOutputCoverage, CasesCoverTheShapes) {
    platform::InstallResources(&resources::ProgramResources());
    ASSERT_TRUE(core::LoadProgramTexts());
    const testing_support::SourceTexts texts = ProgramSourceTexts();
    std::map<testing_support::TocShape, int> tables;
    int longLines = 0, parts = 0;
    for (const GeneratedCase& generated : GeneratedCases()) {
        testing_support::MailboxGenerator generator(generated.seed, texts);
        testing_support::MailboxShape shape;
        shape.messages = generated.messages;
        for (int i = 0; i < 3; ++i) {
            const testing_support::GeneratedMailbox mailbox = generator.Generate(shape);
            ++tables[mailbox.tocShape];
            longLines += HasLineLongerThan(mailbox.mbx, 16 * 1024) ? 1 : 0;
            for (const auto& message : mailbox.messages)
                parts += static_cast<int>(message.parts.size());
        }
    }
    EXPECT_EQ(tables.size(), 4u);
    EXPECT_GT(longLines, 3);
    EXPECT_GT(parts, 10);
}

TEST_F(OutputHashesTest, Demo) {
    fs::copy(PRIMPORT_SOURCE_DIR "/demo/drive-c", drive.root(), fs::copy_options::recursive);
    ImportAndCompare("demo", "Quillpost/Users/demo/Mail");
}

// The real Eudora folder is not in the repository: only its digests are.
TEST_F(OutputHashesTest, RealEudoraFolder) {
    const fs::path real = PRIMPORT_SHARED_DIR "/peers-data/eudora2unix-win71";
    if (!fs::exists(real / "In.mbx"))
        GTEST_SKIP() << "the real Eudora folder of the peers' data is not there";
    fs::copy(real, drive.Host("EUDORA"), fs::copy_options::recursive);
    MakeProfile();
    ImportAndCompare("real-win71", kMailFolder);
}

}  // namespace
