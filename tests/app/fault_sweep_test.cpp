// A fault sweep through the platform layer over one whole unattended import
// of the demo data (mailboxes, attachments, address books, settings): for
// each file operation, call 1, 2, 3, ... of it fails, once or from then on,
// until a run no longer reaches the armed call. Every run must end in
// success or with the program's messages (only a profile that cannot be
// located fails silently), leave Eudora's files as they were, leave no open
// handle and no temporary file behind (unless deleting that very file was
// what failed), and leave prefs.js the old one after a failure and a whole
// new one after a success. Half of the targets exist before the run: under
// faults of the writing side every target is its old bytes or its complete
// new ones. Eudora's files are private: no file the run creates is readable
// by others.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/unattended_run.h"
#include "core/import_job.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/app/import_checks.h"
#include "tests/support/arguments.h"
#include "tests/support/captured_messages.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/temp_drive.h"

namespace {

using platform::FileHandle;
using platform::FsResult;
using platform::ListingHandle;
using testing_support::FaultFileSystem;
using testing_support::FsOperation;

constexpr const char* kCommandLine =
    "-c -eSrc C:\\EUDORA -fldr Eudora -aDst C:\\Attachments -bDst C:\\AddrBks\\ -iset";
constexpr std::string_view kEudoraDirectory = "EUDORA";
constexpr std::string_view kTemporaryDirectory = "TMP";
constexpr std::string_view kPrefsPath = "Quillpost/Users/demo/prefs.js";
// Where the import writes its targets.
constexpr std::string_view kTargetFolders[] = {"Quillpost/Users/demo/Mail", "AddrBks",
                                               "Attachments"};
// Far above what one import of the demo data needs: a run that gets here
// would never have ended.
constexpr size_t kRunawayCalls = 200000;
// Runs that break the rules, reported per operation before the sweep stops.
constexpr int kFailuresShown = 3;

// Sits above the faulty file system and watches what reaches it: the handles
// and listings still open, the files created (never one beside Eudora's),
// the deletions that failed (a temporary file whose deletion failed cannot
// be gone), and a call count that stops a run that would not end.
class WatchingFileSystem : public testing_support::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;

    FsResult OpenRead(std::string_view path, FileHandle& handle) override {
        if (Runaway())
            return FsResult::ioError;
        const FsResult result = target().OpenRead(path, handle);
        return Opened(result, handle);
    }
    FsResult OpenUpdate(std::string_view path, bool truncate, FileHandle& handle) override {
        const FsResult result = target().OpenUpdate(path, truncate, handle);
        return Opened(result, handle);
    }
    FsResult Create(std::string_view path, FileHandle& handle) override {
        created_.emplace_back(path);
        const FsResult result = target().Create(path, handle);
        return Opened(result, handle);
    }
    FsResult CreateNew(std::string_view path, FileHandle& handle) override {
        created_.emplace_back(path);
        const FsResult result = target().CreateNew(path, handle);
        return Opened(result, handle);
    }
    FsResult Read(FileHandle handle, void* buffer, size_t count, size_t& transferred) override {
        if (Runaway())
            return FsResult::ioError;
        return target().Read(handle, buffer, count, transferred);
    }
    FsResult Write(FileHandle handle, const void* buffer, size_t count) override {
        if (Runaway())
            return FsResult::ioError;
        return target().Write(handle, buffer, count);
    }
    FsResult Seek(FileHandle handle, uint64_t position) override {
        if (Runaway())
            return FsResult::ioError;
        return target().Seek(handle, position);
    }
    FsResult AtEnd(FileHandle handle, bool& atEnd) override {
        if (Runaway())
            return FsResult::ioError;
        return target().AtEnd(handle, atEnd);
    }
    FsResult Close(FileHandle handle) override {
        openFiles_.erase(handle);
        return target().Close(handle);
    }
    FsResult Delete(std::string_view path) override {
        const FsResult result = target().Delete(path);
        if (result != FsResult::ok)
            failedDeletes_.emplace_back(path);
        return result;
    }
    FsResult Status(std::string_view path, platform::EntryStatus& status) override {
        if (Runaway())
            return FsResult::ioError;
        return target().Status(path, status);
    }
    FsResult OpenListing(std::string_view directory, std::string_view pattern,
                         uint8_t attributeMask, ListingHandle& listing) override {
        const FsResult result = target().OpenListing(directory, pattern, attributeMask, listing);
        if (result == FsResult::ok)
            openListings_.insert(listing);
        return result;
    }
    FsResult NextEntry(ListingHandle listing, platform::DirEntry& entry) override {
        if (Runaway())
            return FsResult::ioError;
        return target().NextEntry(listing, entry);
    }
    void CloseListing(ListingHandle listing) override {
        openListings_.erase(listing);
        target().CloseListing(listing);
    }

    size_t OpenFiles() const { return openFiles_.size(); }
    // The DOS paths of the files the run tried to create, in order.
    const std::vector<std::string>& created() const { return created_; }
    size_t OpenListings() const { return openListings_.size(); }
    bool ranAway() const { return calls_ > kRunawayCalls; }
    // True when a deletion of this DOS path failed during the run.
    bool DeletionFailed(std::string_view dosPath) const {
        return std::any_of(failedDeletes_.begin(), failedDeletes_.end(),
                           [dosPath](const std::string& failed) {
                               return testing_support::EqualsIgnoringCase(failed, dosPath);
                           });
    }

  private:
    FsResult Opened(FsResult result, FileHandle handle) {
        if (result == FsResult::ok)
            openFiles_.insert(handle);
        return result;
    }
    bool Runaway() { return ++calls_ > kRunawayCalls; }

    std::set<FileHandle> openFiles_;
    std::set<ListingHandle> openListings_;
    std::vector<std::string> failedDeletes_;
    std::vector<std::string> created_;
    size_t calls_ = 0;
};

// One swept operation and the result its faults give.
struct SweptOperation {
    const char* name;
    FsOperation operation;
    FsResult result;
};

void PrintTo(const SweptOperation& swept, std::ostream* out) {
    *out << swept.name;
}

constexpr SweptOperation kSweptOperations[] = {
    {"open", FsOperation::open, FsResult::accessDenied},
    {"create", FsOperation::create, FsResult::diskFull},
    {"read", FsOperation::read, FsResult::ioError},
    {"write", FsOperation::write, FsResult::diskFull},
    {"seek", FsOperation::seek, FsResult::ioError},
    {"rename", FsOperation::rename, FsResult::accessDenied},
    {"delete", FsOperation::deleteFile, FsResult::accessDenied},
    {"makeDirectory", FsOperation::makeDirectory, FsResult::diskFull},
    {"listing", FsOperation::listing, FsResult::ioError},
    {"nextEntry", FsOperation::nextEntry, FsResult::ioError},
    {"status", FsOperation::status, FsResult::ioError},
    {"atEnd", FsOperation::atEnd, FsResult::ioError},
    {"sync", FsOperation::sync, FsResult::ioError},
    {"close", FsOperation::close, FsResult::ioError},
    {"lock", FsOperation::lock, FsResult::ioError},
};

// The messages a file-system failure can bring up in an import.
constexpr uint16_t kFailureMessages[] = {
    core::TextId::kUnableToCreateDirectory,  core::TextId::kUnableToOpenFile,
    core::TextId::kUnableToCreateFile,       core::TextId::kAttachmentListReadError,
    core::TextId::kDiskWriteError,           core::TextId::kDiskErrorWritingFile,
    core::TextId::kAttachmentListBuildError, core::TextId::kPrefsFileNotFound,
    core::TextId::kPrefsTemporaryError,      core::TextId::kPrefsReadError,
    core::TextId::kPrefsSaveError,           core::TextId::kCatalogueReadError,
    core::TextId::kAttachmentOpenError,      core::TextId::kAttachmentReadError,
    core::TextId::kMailboxDiskError,         core::TextId::kAttachmentDiskError,
    core::TextId::kPrefsTemporaryNamesTaken, core::TextId::kSettingsReadError,
    core::TextId::kUnableToReadFile,
};

bool IsFailureMessage(const std::string& text) {
    return std::any_of(std::begin(kFailureMessages), std::end(kFailureMessages),
                       [&text](uint16_t id) { return testing_support::IsMessage(text, id); });
}

// What a run left behind.
struct RunOutcome {
    bool succeeded = false;
    bool faultFired = false;
    std::string failedStep;
    std::string failureReason;
    std::vector<std::string> messages;
    std::optional<core::Failure> failure;  // the engine's that ended the run
    std::vector<std::string> problems;     // broken rules, one line each
};

// The demo data before the import and what a fault-free import makes of it.
struct Baseline {
    testing_support::TreeDigest eudora;
    std::string oldPrefs;
    std::string newPrefs;
    testing_support::TreeDigest newTargets;  // every target of a clean import, below the drive
};

// Every target file below the drive, by its path from the drive root.
testing_support::TreeDigest DigestTargets(const testing_support::TempDrive& drive) {
    testing_support::TreeDigest targets;
    for (std::string_view folder : kTargetFolders) {
        for (const auto& [relative, digest] : testing_support::DigestTree(drive.Host(folder)))
            targets[std::string(folder) + "/" + relative] = digest;
    }
    return targets;
}

// The bytes a target had before the run, for the targets that existed.
std::string OldBytesOf(const std::string& relative) {
    return "old " + relative + "\r\n";
}

class FaultSweepTest : public ::testing::TestWithParam<std::tuple<SweptOperation, bool>> {
  protected:
    static void SetUpTestSuite() {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
        const std::string demo = PRIMPORT_SOURCE_DIR "/demo/drive-c";
        baseline.eudora = testing_support::DigestTree(demo + "/" + std::string(kEudoraDirectory));
        baseline.oldPrefs =
            testing_support::ReadHostFile(demo + "/" + std::string(kPrefsPath)).value_or("");
        FaultFileSystem noFaults(platform::HostFiles());
        testing_support::TempDrive drive;
        const RunOutcome clean = RunImport(drive, noFaults);
        ASSERT_TRUE(clean.succeeded) << clean.failedStep;
        ASSERT_TRUE(clean.messages.empty()) << clean.messages.front();
        baseline.newPrefs = drive.Read(kPrefsPath);
        ASSERT_NE(baseline.newPrefs, baseline.oldPrefs);
        baseline.newTargets = DigestTargets(drive);
        ASSERT_FALSE(baseline.newTargets.empty());
    }

    // Lays out a copy of the demo drive and runs the import on it through
    // faults, with the temporary directory on the drive; then checks the rules.
    static RunOutcome RunImport(const testing_support::TempDrive& drive, FaultFileSystem& faults) {
        testing_support::CopyTree(PRIMPORT_SOURCE_DIR "/demo/drive-c", drive.root());
        for (const auto& [relative, digest] :
             testing_support::DigestTree(drive.Host(kEudoraDirectory))) {
            std::filesystem::permissions(
                drive.Host(std::string(kEudoraDirectory) + "/" + relative),
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        }
        // Every other target exists already (and is replaced), the rest is new.
        bool existing = true;
        for (const auto& [relative, digest] : baseline.newTargets) {
            if (existing)
                drive.Write(relative, OldBytesOf(relative));
            existing = !existing;
        }
        const testing_support::TreeDigest before = DigestTargets(drive);
        drive.MakeDirectory(kTemporaryDirectory);
        testing_support::ScopedEnvironment temporary("TMPDIR", drive.Host(kTemporaryDirectory));
        WatchingFileSystem watcher(faults);
        RunOutcome outcome;
        {
            testing_support::ScopedFileSystem installed(watcher);
            testing_support::CapturedMessages messages;
            {
                app::UnattendedRun run(testing_support::Arguments(kCommandLine));
                outcome.succeeded = (run.CheckKeys() && run.RunSteps());
                outcome.failedStep = run.failedStep();
                outcome.failureReason = run.failureReason();
                outcome.failure = run.failure();
            }
            outcome.messages = messages.texts();
        }
        outcome.faultFired = faults.FaultsFired() > 0;
        CheckRules(drive, watcher, outcome);
        for (const auto& [relative, digest] : DigestTargets(drive)) {
            struct stat status;
            // An empty file holds nothing to keep private (a folder's mailbox
            // file stands for a directory, which is not private).
            if (before.count(relative) == 0 && stat(drive.Host(relative).c_str(), &status) == 0 &&
                status.st_size > 0 && (status.st_mode & S_IROTH) != 0)
                outcome.problems.push_back("readable by others, from a private source: " +
                                           relative);
        }
        return outcome;
    }

    static void CheckRules(const testing_support::TempDrive& drive,
                           const WatchingFileSystem& watcher, RunOutcome& outcome) {
        auto problem = [&outcome](std::string text) {
            outcome.problems.push_back(std::move(text));
        };
        if (watcher.ranAway())
            problem("the run did not end");
        const bool runSaysWhy =
            outcome.failedStep == "profile" || outcome.failedStep == "Eudora directory";
        if (!outcome.succeeded && outcome.messages.empty() && !outcome.failure && !runSaysWhy)
            problem("failed at the " + outcome.failedStep + " step without saying why");
        if (outcome.failure && std::find(std::begin(kFailureMessages), std::end(kFailureMessages),
                                         outcome.failure->text) == std::end(kFailureMessages))
            problem("not one of the program's failures: " + std::to_string(outcome.failure->text));
        for (const std::string& message : outcome.messages) {
            if (!IsFailureMessage(message))
                problem("not one of the program's failure messages: " + message);
        }
        if (watcher.OpenFiles() != 0 || watcher.OpenListings() != 0)
            problem("a file or listing was left open");

        // A temporary file may stay only where deleting it failed.
        auto unexplained = [&](const std::string& relative) {
            return !watcher.DeletionFailed(drive.Dos(relative));
        };
        for (const std::string& temporary : testing_support::TemporaryFilesBelow(drive.root())) {
            if (unexplained(temporary))
                problem("temporary file left: " + temporary);
        }
        const std::string temporaryRoot = std::string(kTemporaryDirectory) + "/";
        for (const std::string& entry :
             testing_support::EntriesBelow(drive.Host(kTemporaryDirectory))) {
            if (unexplained(temporaryRoot + entry))
                problem("left in the temporary directory: " + entry);
        }
        const std::string eudoraDos = drive.Dos(std::string(kEudoraDirectory) + "\\");
        for (const std::string& path : watcher.created()) {
            if (testing_support::EqualsIgnoringCase(path.substr(0, eudoraDos.size()), eudoraDos))
                problem("created beside Eudora's files: " + path);
        }
        if (exactTargets)
            CheckTargets(drive, problem);
        if (testing_support::DigestTree(drive.Host(kEudoraDirectory)) != baseline.eudora)
            problem("Eudora's files changed");

        // A run that only passed over mailbox files it could not read did
        // every later step, the settings included.
        const bool allStepsDone =
            outcome.succeeded || outcome.failureReason.find("passed over") != std::string::npos;
        const std::optional<std::string> prefs =
            testing_support::ReadHostFile(drive.Host(kPrefsPath));
        if (!prefs) {
            problem("prefs.js is gone");
        } else if (!allStepsDone && *prefs != baseline.oldPrefs) {
            problem("a failed run changed prefs.js");
        } else if (allStepsDone && !IsWholeUpdate(*prefs)) {
            problem("prefs.js is not a whole update");
        }
    }

    // Each target is its old bytes or its complete new ones, never a half; a
    // target that did not exist may still not exist.
    template <typename Problem>
    static void CheckTargets(const testing_support::TempDrive& drive, Problem& problem) {
        const testing_support::TreeDigest now = DigestTargets(drive);
        bool existing = true;
        for (const auto& [relative, digest] : baseline.newTargets) {
            const bool hadOldBytes = existing;
            existing = !existing;
            const auto found = now.find(relative);
            if (found == now.end()) {
                if (hadOldBytes)
                    problem("a target that existed is gone: " + relative);
                continue;
            }
            if (found->second != digest &&
                !(hadOldBytes && drive.Read(relative) == OldBytesOf(relative)))
                problem("a target is neither its old bytes nor its new ones: " + relative);
        }
    }

    // The new prefs.js, or (when a setting could not be read from eudora.ini,
    // which passes silently) one with fewer of the imported lines: whole lines
    // of the old or the new file only, each ended, with every line that both
    // share still there in order.
    static bool IsWholeUpdate(const std::string& prefs) {
        if (prefs == baseline.newPrefs)
            return true;
        if (prefs == baseline.oldPrefs || !prefs.ends_with("\r\n"))
            return false;
        const std::vector<std::string> lines = LinesOf(prefs);
        const std::vector<std::string> oldLines = LinesOf(baseline.oldPrefs);
        const std::vector<std::string> newLines = LinesOf(baseline.newPrefs);
        auto holds = [](const std::vector<std::string>& list, const std::string& line) {
            return std::find(list.begin(), list.end(), line) != list.end();
        };
        for (const std::string& line : lines) {
            if (!holds(oldLines, line) && !holds(newLines, line))
                return false;
        }
        auto next = lines.begin();
        for (const std::string& line : oldLines) {
            if (!holds(newLines, line))
                continue;
            next = std::find(next, lines.end(), line);
            if (next == lines.end())
                return false;
        }
        return true;
    }

    static std::vector<std::string> LinesOf(const std::string& text) {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end = text.find("\r\n"); end != std::string::npos;
             end = text.find("\r\n", start)) {
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        if (start < text.size())
            lines.push_back(text.substr(start));
        return lines;
    }

    static std::string Describe(const SweptOperation& swept, bool persistent, size_t n,
                                const RunOutcome& outcome) {
        std::ostringstream text;
        text << swept.name << " call " << n << (persistent ? " and after" : " once") << ": "
             << (outcome.succeeded ? "succeeded" : "failed at " + outcome.failedStep);
        for (const std::string& message : outcome.messages)
            text << "\n  message: " << message;
        for (const std::string& broken : outcome.problems)
            text << "\n  broken: " << broken;
        return text.str();
    }

    static Baseline baseline;
    // Whether every target must be its old or its new bytes exactly: not
    // under faults of the reading side, which the import may pass over on
    // purpose (an attachment it cannot open is "NOT Found").
    static bool exactTargets;
};

Baseline FaultSweepTest::baseline;
bool FaultSweepTest::exactTargets = true;

TEST_P(FaultSweepTest, EveryRunEndsCleanly) {
    const auto& [swept, persistent] = GetParam();
    const FsOperation readingSide[] = {
        FsOperation::open,      FsOperation::read,   FsOperation::seek, FsOperation::listing,
        FsOperation::nextEntry, FsOperation::status, FsOperation::atEnd};
    exactTargets = std::find(std::begin(readingSide), std::end(readingSide), swept.operation) ==
                   std::end(readingSide);
    int failuresShown = 0;
    for (size_t n = 1;; ++n) {
        FaultFileSystem faults(platform::HostFiles());
        faults.FailCall(swept.operation, n, swept.result, persistent);
        testing_support::TempDrive drive;
        const RunOutcome outcome = RunImport(drive, faults);
        if (!outcome.faultFired) {
            // Past the last call: the import is whole again.
            EXPECT_TRUE(outcome.succeeded && outcome.messages.empty() && outcome.problems.empty())
                << Describe(swept, persistent, n, outcome);
            break;
        }
        if (!outcome.problems.empty()) {
            ADD_FAILURE() << Describe(swept, persistent, n, outcome);
            if (++failuresShown == kFailuresShown)
                break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, FaultSweepTest,
                         ::testing::Combine(::testing::ValuesIn(kSweptOperations),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<FaultSweepTest::ParamType>& tested) {
                             return std::string(std::get<0>(tested.param).name) +
                                    (std::get<1>(tested.param) ? "_fromThenOn" : "_once");
                         });

}  // namespace
