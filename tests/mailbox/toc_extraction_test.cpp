/*
 * Checks the copying of a mailbox's listed messages, in the order of its table of contents, into a
 * new file. Most tests lay out mailbox text and table entries with MailboxBuilder and MakeToc and
 * write both to a temporary drive; Run then starts an extraction and calls its step until it is
 * done or fails. The start must come before the first step, and the buffer passed to it must live
 * as long as the steps go on. The resulting Outcome is held against the files on the drive, so a
 * partial copy left behind fails the test.
 */
#include "mailbox/toc_extraction.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/resources.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/captured_messages.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_drive.h"

namespace {

using mailbox::TocExtraction;
using testing_support::CapturedMessages;
using testing_support::FaultFileSystem;
using testing_support::FsOperation;
using testing_support::ScopedFileSystem;
using testing_support::TempDrive;

const std::string kKeyLine =
    "Lumivard-Postrider-Import-Utility-Attachment-Key: Following message has attachment\r\n";

// The fields of a 218-byte table entry that matter here: offset at byte 0, length at byte 4, flags
// at byte 15. Offset and length count bytes in the mailbox file.
struct TocEntry {
    uint32_t offset = 0;
    uint32_t length = 0;
    uint8_t flags = 0;
};

// Lowest byte first: 0x12345678 becomes 78 56 34 12. The four bytes must already exist in the
// string, as they are overwritten, not appended.
void Put32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// A 104-byte header (never read, so filled with noise), then the entries.
std::string MakeToc(const std::vector<TocEntry>& entries) {
    std::string toc(104, 'H');
    for (const TocEntry& e : entries) {
        std::string entry(218, '\x5a');
        Put32(entry, 0, e.offset);
        Put32(entry, 4, e.length);
        entry[15] = static_cast<char>(e.flags);
        toc += entry;
    }
    return toc;
}

// Lays out a mailbox file piece by piece and hands out the entries that
// point at its messages.
struct MailboxBuilder {
    std::string text;
    // The offset is the size of the text before the message is added, so the entry has to be made
    // first: after the 14 bytes of "deleted junk\r\n" a message starts at 14. Adding a message
    // does not list it; a test chooses which entries go into the table and in what order.
    TocEntry Message(const std::string& message, uint8_t flags = 0) {
        TocEntry entry{static_cast<uint32_t>(text.size()), static_cast<uint32_t>(message.size()),
                       flags};
        text += message;
        return entry;
    }
    void Other(const std::string& bytes) { text += bytes; }
};

const std::string kMessageA =
    "From a@example.com Mon Jan  1 10:00:00 1996\r\nSubject: A\r\n\r\nbody A\r\n";
const std::string kMessageB =
    "From b@example.com Tue Jan  2 11:00:00 1996\r\nSubject: B\r\n\r\nbody B\r\n";

class TocExtractionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
    }

    struct Outcome {
        bool ok = true;     // no step failed
        bool done = false;  // a step reported done
        bool completed = false;
        int steps = 0;
        std::vector<uint64_t> processed;  // after each step
        std::string copyPath;
        std::string copy;  // the copy's bytes, when it exists
    };

    // Runs an extraction of EUDORA\IN.MBX to its end through a buffer of
    // bufferSize bytes.
    Outcome Run(TocExtraction& extraction, uint32_t bufferSize = 4096) {
        std::vector<char> buffer(bufferSize);
        extraction.StartTocExtraction(drive.Dos("EUDORA\\IN.MBX"), buffer.data(), bufferSize);
        Outcome outcome;
        // ok starts as true so that the first step is taken; the limit of 10000 steps turns an
        // extraction that never ends into a failed test instead of a hang. processed gets a value
        // even for a failing step, so back() can be used after every run.
        while (!outcome.done && outcome.ok && outcome.steps < 10000) {
            outcome.ok = extraction.TocExtractionStep(outcome.done);
            outcome.processed.push_back(extraction.processed());
            ++outcome.steps;
        }
        outcome.completed = extraction.completed();
        outcome.copyPath = extraction.copyPath();
        if (!outcome.copyPath.empty())
            outcome.copy = ReadDos(outcome.copyPath);
        return outcome;
    }
    // The extraction is destroyed on return, so what a test then finds on the drive has been
    // through the destructor as well: a finished copy stays, a partial one is gone.
    Outcome Run(uint32_t bufferSize = 4096) {
        TocExtraction extraction;
        return Run(extraction, bufferSize);
    }

    void WriteMailbox(const std::string& mailbox, const std::optional<std::string>& toc) {
        drive.Write("EUDORA/IN.MBX", mailbox);
        if (toc)
            drive.Write("EUDORA/IN.toc", *toc);
    }

    // The bytes of a file on the drive, by its DOS path.
    std::string ReadDos(const std::string& dosPath) const {
        // A path that does not start with the drive's prefix gives a text that no expected copy
        // equals, so the comparison fails and shows the path.
        std::string prefix = drive.Dos("");
        if (dosPath.rfind(prefix, 0) != 0)
            return "<not on the drive: " + dosPath + ">";
        return drive.Read(dosPath.substr(prefix.size()));
    }

    TempDrive drive;
    CapturedMessages messages;
};

struct CopyCase {
    const char* name;
    std::function<void(MailboxBuilder&, std::vector<TocEntry>&)> layout;
    std::string expectedCopy;
};

TEST_F(TocExtractionTest, CopiesTheListedMessagesInTableOrder) {
    // The flag is the top bit, 0x80: 0x81 has it together with another bit and gets the key line,
    // 0x7F has all the other bits and does not.
    const std::vector<CopyCase> cases = {
        {"other text before, between and after; table order reversed",
         [](MailboxBuilder& m, std::vector<TocEntry>& toc) {
             m.Other("deleted junk\r\n");
             TocEntry a = m.Message(kMessageA);
             m.Other("From deleted@example.com Wed Jan  3 1996\r\nold\r\n");
             TocEntry b = m.Message(kMessageB);
             m.Other("trailing text without a line break");
             toc = {b, a};
         },
         kMessageB + kMessageA},
        {"the attachment flag puts the key line before its message only",
         [](MailboxBuilder& m, std::vector<TocEntry>& toc) {
             toc = {m.Message(kMessageA, 0x81), m.Message(kMessageB, 0x7F)};
         },
         kKeyLine + kMessageA + kMessageB},
        {"a message without a final line break gets CR LF; CR or LF alone is kept",
         [](MailboxBuilder& m, std::vector<TocEntry>& toc) {
             toc = {m.Message("From\tx@y Mon\r\nno line break"), m.Message("From c\rcr\r"),
                    m.Message("From d\nlf\n")};
         },
         "From\tx@y Mon\r\nno line break\r\nFrom c\rcr\rFrom d\nlf\n"},
    };
    // The copy must not depend on how the buffer cuts the messages.
    for (uint32_t bufferSize : {5u, 6u, 7u, 13u, 64u, 4096u}) {
        // Five bytes are the least that hold "From "; the sizes near it make line breaks and
        // message ends fall across buffer edges, while 4096 takes a whole message at once.
        for (const CopyCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", buffer " + std::to_string(bufferSize));
            MailboxBuilder mailbox;
            std::vector<TocEntry> entries;
            c.layout(mailbox, entries);
            WriteMailbox(mailbox.text, MakeToc(entries));

            Outcome outcome = Run(bufferSize);
            ASSERT_TRUE(outcome.ok);
            EXPECT_TRUE(outcome.done);
            EXPECT_TRUE(outcome.completed);
            // One step to open and check, then one step for each entry.
            EXPECT_EQ(outcome.steps, static_cast<int>(entries.size()) + 1);
            EXPECT_EQ(outcome.copyPath, drive.Dos("EUDORA\\IN.mbz"));
            EXPECT_EQ(outcome.copy, c.expectedCopy);
            // Progress ends at the full mailbox size, although the copy may be shorter, where text
            // was left out, or longer, where key lines were put in.
            EXPECT_EQ(outcome.processed.back(), mailbox.text.size());
            // A copy left here would make the next run choose IN-1.mbz.
            std::filesystem::remove(drive.Host("EUDORA/IN.mbz"));
        }
    }
    EXPECT_TRUE(messages.texts().empty());
}

TEST_F(TocExtractionTest, CountsEachMessageAsItIsCopiedAndKeepsTheFinishedCopy) {
    MailboxBuilder mailbox;
    mailbox.Other("junk\r\n");
    std::vector<TocEntry> entries = {mailbox.Message(kMessageA), mailbox.Message(kMessageB)};
    WriteMailbox(mailbox.text, MakeToc(entries));

    TocExtraction extraction;
    Outcome outcome = Run(extraction);
    ASSERT_TRUE(outcome.ok);
    // After the first step nothing is copied; the second has copied A, 67 bytes; the last copies B
    // and goes on to the file size, 140, which is 67 + 67 and the 6 bytes of "junk\r\n" that no
    // entry lists.
    EXPECT_EQ(outcome.processed, (std::vector<uint64_t>{0, kMessageA.size(), mailbox.text.size()}));
    // The finished copy is the caller's to convert and delete.
    extraction.CloseTocExtraction();
    EXPECT_TRUE(drive.Exists("EUDORA/IN.mbz"));
    bool done = false;
    EXPECT_TRUE(extraction.TocExtractionStep(done));
    EXPECT_TRUE(done);
    EXPECT_EQ(drive.Read("EUDORA/IN.mbz"), kMessageA + kMessageB);
}

struct FailureCase {
    const char* name;
    std::string mailbox;
    std::optional<std::string> toc;  // nothing: no table file
};

std::vector<FailureCase> FailureCases() {
    MailboxBuilder m;
    m.Other("deleted junk\r\n");
    TocEntry a = m.Message(kMessageA);
    TocEntry b = m.Message(kMessageB);
    // This entry and the next lie within the file and have the right lengths; what fails them is
    // the start alone, which must be "From" with a capital and then a blank or a tab.
    TocEntry lower = m.Message("from lower@example.com Mon\r\nx\r\n");
    TocEntry noBlank = m.Message("Fromage: cheese\r\nx\r\n");
    const std::string text = m.text;
    const uint32_t size = static_cast<uint32_t>(text.size());
    std::string good = MakeToc({a, b});

    // A header and then 654 bytes of noise, the size of three entries, so the length of the table
    // is in order and its entries must be rejected for what they hold. The fixed seed gives the
    // same bytes in each run.
    std::string garbage = MakeToc({});
    std::mt19937 generator(42);
    for (int i = 0; i < 3 * 218; ++i)
        garbage += static_cast<char>(generator() & 0xFF);

    MailboxBuilder once;
    TocEntry only = once.Message(kMessageA);

    // In the overflow case b starts at 81, and 81 + 0xFFFFFFF8 wraps round to 73 in 32 bits, which
    // would look like an end inside the file; a check in plain 32-bit addition would let it
    // through. The repeated entry is in range each time, but the three lengths add up to 201 for a
    // mailbox of 67 bytes, so a table must not ask for more than the mailbox holds.
    return {
        {"no table", text, std::nullopt},
        {"empty table", text, ""},
        {"header only: 104 bytes", text, MakeToc({})},
        {"table cut inside its last entry", text, good.substr(0, good.size() - 1)},
        {"table with bytes after its last entry", text, good + "x"},
        {"first entry not at a separator", text, MakeToc({{0, a.length}, b})},
        {"lower-case from", text, MakeToc({lower})},
        {"From not followed by a blank or tab", text, MakeToc({noBlank})},
        {"second entry runs past the end", text, MakeToc({a, {b.offset, size - b.offset + 1}})},
        {"entry starts past the end", text, MakeToc({a, {size + 10, 5}})},
        {"offset plus length overflows 32 bits", text, MakeToc({a, {b.offset, 0xFFFFFFF8u}})},
        {"zero-length message", text, MakeToc({a, {b.offset, 0}})},
        {"one message listed again and again", once.text, MakeToc({only, only, only})},
        {"more entries than the mailbox has room for", "From x\r\n", MakeToc({{0, 8}, {0, 8}})},
        {"garbage entries", text, garbage},
    };
}

TEST_F(TocExtractionTest, AnyDamageFailsSilentlyAndLeavesNoCopy) {
    for (const FailureCase& c : FailureCases()) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(drive.Host("EUDORA"));
        WriteMailbox(c.mailbox, c.toc);

        Outcome outcome = Run();
        EXPECT_FALSE(outcome.ok);
        EXPECT_FALSE(outcome.done);
        EXPECT_FALSE(outcome.completed);
        EXPECT_EQ(outcome.copyPath, "");
        // A failed extraction still reports the whole mailbox as processed, so a progress total
        // does not fall short.
        EXPECT_EQ(outcome.processed.back(), c.mailbox.size());
        std::vector<std::string> expected = {"IN.MBX"};
        if (c.toc)
            expected.push_back("IN.toc");
        EXPECT_EQ(drive.List("EUDORA"), expected);
    }
    EXPECT_TRUE(messages.texts().empty());
}

TEST_F(TocExtractionTest, MissingFilesOrNoUsableBufferFail) {
    drive.Write("EUDORA/IN.toc", MakeToc({{0, 10}}));
    EXPECT_FALSE(Run().ok);  // no mailbox file
    EXPECT_EQ(drive.List("EUDORA"), std::vector<std::string>{"IN.toc"});

    WriteMailbox(kMessageA, MakeToc({{0, static_cast<uint32_t>(kMessageA.size())}}));
    EXPECT_FALSE(Run(4).ok);  // the buffer cannot hold "From "
    TocExtraction extraction;
    bool done = false;
    EXPECT_FALSE(extraction.TocExtractionStep(done));  // never started
    EXPECT_EQ(drive.List("EUDORA"), (std::vector<std::string>{"IN.MBX", "IN.toc"}));
}

// A table of gigabytes beside a small mailbox fails in its first step,
// without reading through it.
TEST_F(TocExtractionTest, AGiganticTableFailsAtOnce) {
    WriteMailbox(kMessageA, MakeToc({{0, static_cast<uint32_t>(kMessageA.size())}}));
    std::error_code error;
    // The size is 104 + 218 * 20,000,000 = 4,360,000,104 bytes, more than 32 bits can count, hence
    // the ull. It is a whole number of entries and the first is valid, so what gives the table
    // away is that a mailbox of 67 bytes cannot hold so many messages. The added bytes are a hole
    // that takes no disk space where the file system allows it.
    std::filesystem::resize_file(drive.Host("EUDORA/IN.toc"), 104 + 218ull * 20'000'000, error);
    if (error)
        GTEST_SKIP() << "no sparse file: " << error.message();
    Outcome outcome = Run();
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.steps, 1);
    EXPECT_EQ(drive.List("EUDORA"), (std::vector<std::string>{"IN.MBX", "IN.toc"}));
}

TEST_F(TocExtractionTest, AnExistingCopyNameIsNeverTouched) {
    MailboxBuilder mailbox;
    std::vector<TocEntry> entries = {mailbox.Message(kMessageA)};
    WriteMailbox(mailbox.text, MakeToc(entries));
    drive.Write("EUDORA/IN.mbz", "precious");

    Outcome outcome = Run();
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.copyPath, drive.Dos("EUDORA\\IN-1.mbz"));
    EXPECT_EQ(outcome.copy, kMessageA);
    EXPECT_EQ(drive.Read("EUDORA/IN.mbz"), "precious");
    std::filesystem::remove(drive.Host("EUDORA/IN-1.mbz"));

    // A failed extraction deletes its own copy only.
    drive.Write("EUDORA/IN.toc", MakeToc({{1, 5}}));
    // Offset 1 points at "rom a", not at "From ", so this table is refused.
    EXPECT_FALSE(Run().ok);
    EXPECT_EQ(drive.List("EUDORA"), (std::vector<std::string>{"IN.MBX", "IN.mbz", "IN.toc"}));
    EXPECT_EQ(drive.Read("EUDORA/IN.mbz"), "precious");
}

TEST_F(TocExtractionTest, WhenEveryNameBesideTheMailboxIsTakenTheCopyGoesToTheTemporaryDirectory) {
    MailboxBuilder mailbox;
    std::vector<TocEntry> entries = {mailbox.Message(kMessageA, 0x80)};
    WriteMailbox(mailbox.text, MakeToc(entries));
    drive.Write("EUDORA/IN.mbz", "taken");
    for (int n = 1; n <= 9; ++n)
        drive.Write("EUDORA/IN-" + std::to_string(n) + ".mbz", "taken");
    drive.MakeDirectory("TMP");
    // TMPDIR belongs to the whole process, so its old state, including not being set at all, is
    // kept and put back before the next ASSERT, which could leave the test early.
    std::optional<std::string> previous;
    if (const char* value = getenv("TMPDIR"))
        previous = value;
    setenv("TMPDIR", drive.Host("TMP").c_str(), 1);

    Outcome outcome = Run();
    if (previous) {
        setenv("TMPDIR", previous->c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.copyPath.rfind(drive.Dos("TMP\\IN-"), 0), 0u) << outcome.copyPath;
    EXPECT_EQ(outcome.copy, kKeyLine + kMessageA);
    EXPECT_EQ(drive.List("TMP").size(), 1u);
    for (const std::string& name : drive.List("EUDORA")) {
        if (name != "IN.MBX" && name != "IN.toc") {
            EXPECT_EQ(drive.Read("EUDORA/" + name), "taken");
        }
    }
}

TEST_F(TocExtractionTest, ClosingOrRestartingMidwayDeletesThePartialCopy) {
    MailboxBuilder mailbox;
    std::vector<TocEntry> entries = {mailbox.Message(kMessageA), mailbox.Message(kMessageB)};
    WriteMailbox(mailbox.text, MakeToc(entries));
    std::vector<char> buffer(512);
    bool done = false;
    {
        TocExtraction extraction;
        extraction.StartTocExtraction(drive.Dos("EUDORA\\IN.MBX"), buffer.data(), 512);
        // The first step makes the copy's file and the second copies message A; with B still to
        // come the copy is partial, so closing must delete it and clear copyPath.
        ASSERT_TRUE(extraction.TocExtractionStep(done));
        ASSERT_TRUE(extraction.TocExtractionStep(done));
        ASSERT_TRUE(drive.Exists("EUDORA/IN.mbz"));
        extraction.CloseTocExtraction();
        EXPECT_FALSE(drive.Exists("EUDORA/IN.mbz"));
        EXPECT_EQ(extraction.copyPath(), "");

        extraction.StartTocExtraction(drive.Dos("EUDORA\\IN.MBX"), buffer.data(), 512);
        ASSERT_TRUE(extraction.TocExtractionStep(done));
        // Starting again without closing must drop the old copy itself. The file is gone at once
        // and made anew by the next step, under the same name since that is free again.
        extraction.StartTocExtraction(drive.Dos("EUDORA\\IN.MBX"), buffer.data(), 512);
        EXPECT_FALSE(drive.Exists("EUDORA/IN.mbz"));
        ASSERT_TRUE(extraction.TocExtractionStep(done));
        ASSERT_TRUE(drive.Exists("EUDORA/IN.mbz"));
    }
    EXPECT_FALSE(drive.Exists("EUDORA/IN.mbz"));  // the destructor cleaned up
}

// The mailbox directory refuses new files, as a read-only directory would
// (a test running as root could write into a real one).
class ReadOnlyDirectory : public FaultFileSystem {
  public:
    ReadOnlyDirectory(platform::FileSystem& target, std::string directory)
        : FaultFileSystem(target), directory_(std::move(directory)) {}
    // Just the making of new files is refused, and only for paths that begin with directory_, so
    // opening and reading the mailbox and its table there go on as before.
    platform::FsResult CreateNew(std::string_view path, platform::FileHandle& handle) override {
        if (path.starts_with(directory_))
            return platform::FsResult::accessDenied;
        return FaultFileSystem::CreateNew(path, handle);
    }

  private:
    std::string directory_;
};

TEST_F(TocExtractionTest, AReadOnlyMailboxDirectorySendsTheCopyToTheTemporaryDirectory) {
    MailboxBuilder mailbox;
    std::vector<TocEntry> entries = {mailbox.Message(kMessageA)};
    WriteMailbox(mailbox.text, MakeToc(entries));
    drive.MakeDirectory("TMP");
    std::optional<std::string> previous;
    if (const char* value = getenv("TMPDIR"))
        previous = value;
    setenv("TMPDIR", drive.Host("TMP").c_str(), 1);
    ReadOnlyDirectory files(platform::HostFiles(), drive.Dos("EUDORA\\"));
    Outcome outcome;
    {
        ScopedFileSystem installed(files);
        outcome = Run();
    }
    if (previous) {
        setenv("TMPDIR", previous->c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.copyPath.rfind(drive.Dos("TMP\\IN-"), 0), 0u) << outcome.copyPath;
    EXPECT_EQ(outcome.copy, kMessageA);
    EXPECT_EQ(drive.List("EUDORA"), (std::vector<std::string>{"IN.MBX", "IN.toc"}));

    // Nowhere to write at all: the extraction fails.
    FaultFileSystem nowhere(platform::HostFiles());
    nowhere.FailCall(FsOperation::create, 1, platform::FsResult::accessDenied, true);
    ScopedFileSystem installed(nowhere);
    EXPECT_FALSE(Run().ok);
    EXPECT_LT(nowhere.Calls(FsOperation::create), 100u);  // a bounded search for a name
}

// Every file-system call of a run fails in turn: each run either yields the
// right copy or fails with no copy left, and always closes what it opened.
TEST_F(TocExtractionTest, AFaultInAnyFileCallEndsCleanly) {
    MailboxBuilder mailbox;
    mailbox.Other("junk\r\n");
    std::vector<TocEntry> entries = {mailbox.Message(kMessageA, 0x80),
                                     mailbox.Message("From b\r\nno line break")};
    WriteMailbox(mailbox.text, MakeToc(entries));
    const std::string expected = kKeyLine + kMessageA + "From b\r\nno line break\r\n";

    const std::vector<std::pair<FsOperation, platform::FsResult>> faults = {
        {FsOperation::status, platform::FsResult::ioError},
        {FsOperation::open, platform::FsResult::accessDenied},
        {FsOperation::create, platform::FsResult::alreadyExists},
        {FsOperation::seek, platform::FsResult::ioError},
        {FsOperation::read, platform::FsResult::ioError},
        {FsOperation::write, platform::FsResult::diskFull},
        {FsOperation::close, platform::FsResult::ioError},
    };
    for (const auto& [operation, result] : faults) {
        // n picks which call of this operation fails. If a run made three such calls, n = 1, 2 and
        // 3 would hit one each and n = 4 none, which ends the loop; so the test follows the code
        // when its number of calls changes.
        for (size_t n = 1;; ++n) {
            SCOPED_TRACE("operation " + std::to_string(static_cast<int>(operation)) + ", call " +
                         std::to_string(n));
            FaultFileSystem files(platform::HostFiles());
            files.FailCall(operation, n, result);
            Outcome outcome;
            {
                ScopedFileSystem installed(files);
                outcome = Run(16);
            }
            size_t handles = files.Calls(FsOperation::open) + files.Calls(FsOperation::create);
            // Calls counts the failed call too, and an open or create that failed gave no handle
            // to close. A close that fails still counts as a close, so it must not be repeated.
            bool openFailed = operation == FsOperation::open || operation == FsOperation::create;
            if (openFailed)
                handles -= files.FaultsFired();
            EXPECT_EQ(files.Calls(FsOperation::close), handles);

            std::vector<std::string> expectedFiles = {"IN.MBX", "IN.toc"};
            // Some faults can be survived: a create that finds the name in use goes on to another
            // name, so the name is taken from copyPath. Sorting is needed because IN-1.mbz comes
            // before IN.MBX and IN.mbz after it.
            if (outcome.ok) {
                EXPECT_EQ(outcome.copy, expected);
                std::string name = outcome.copyPath.substr(drive.Dos("EUDORA\\").size());
                expectedFiles.push_back(name);
                std::sort(expectedFiles.begin(), expectedFiles.end());
                EXPECT_EQ(drive.List("EUDORA"), expectedFiles);
                std::filesystem::remove(drive.Host("EUDORA/" + name));
            } else {
                EXPECT_EQ(drive.List("EUDORA"), expectedFiles);
            }
            if (files.FaultsFired() == 0) {
                EXPECT_TRUE(outcome.ok);
                break;
            }
        }
    }
    EXPECT_TRUE(messages.texts().empty());
}

std::optional<std::string> ReadSample(const std::string& relative) {
    std::ifstream in(std::string(PRIMPORT_SHARED_DIR) + "/peers-data/" + relative,
                     std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The reverse of Put32. The cast to uint8_t is needed because a char above 0x7F may be negative
// and would spill ones into the upper bytes.
uint32_t Get32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

TEST_F(TocExtractionTest, CopiesTheFiveMessagesOfARealEudoraMailbox) {
    std::optional<std::string> mbx = ReadSample("eudora2unix-win71/In.mbx");
    std::optional<std::string> toc = ReadSample("eudora2unix-win71/In.toc");
    if (!mbx || !toc)
        GTEST_SKIP() << "sample mailbox not available";
    WriteMailbox(*mbx, *toc);

    // Built from the table independently: entries 0 and 3 carry the flag.
    std::string expected;
    int flagged = 0;
    for (size_t at = 104; at + 218 <= toc->size(); at += 218) {
        bool attachments = (static_cast<uint8_t>((*toc)[at + 15]) & 0x80) != 0;
        flagged += attachments ? 1 : 0;
        if (attachments)
            expected += kKeyLine;
        expected += mbx->substr(Get32(*toc, at), Get32(*toc, at + 4));
    }
    // Makes sure that the sample really has flagged and unflagged messages; otherwise the key line
    // would go untested here.
    ASSERT_EQ(flagged, 2);

    Outcome outcome = Run(512);
    ASSERT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.steps, 6);
    EXPECT_EQ(outcome.copy, expected);
    EXPECT_EQ(outcome.processed.back(), mbx->size());
}

}  // namespace
