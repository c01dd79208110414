/*
 * Tests how a mailbox source turns a mailbox and the table beside it into one stream of bytes.
 * Each test builds a mailbox in memory, makes a table of entries pointing into it, writes both to
 * a temporary drive and lets a source run over them. The order of calls is fixed: Start, CheckStep
 * until it reports done, Open, Read until AtEnd, Close. The check decides between the table's
 * messages, the whole mailbox and, when a file cannot be read, neither. Later tests repeat the run
 * with damaged tables, with a mailbox changed after the check and with file calls that fail at a
 * chosen count.
 */
#include "mailbox/mailbox_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/char_tables.h"
#include "core/resources.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/captured_messages.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_drive.h"

namespace {

using mailbox::MailboxSource;
using testing_support::CapturedMessages;
using testing_support::FaultFileSystem;
using testing_support::FsOperation;
using testing_support::ScopedFileSystem;
using testing_support::TempDrive;

// Expected byte for byte, CR LF included, in front of a message whose entry has bit 0x80 set. Its
// size also shifts the expected message starts, which point behind it.
const std::string kKeyLine =
    "Lumivard-Postrider-Import-Utility-Attachment-Key: Following message has attachment\r\n";

// The parts of a 218-byte table entry that these tests set: offset at byte 0, length at byte 4,
// flags at byte 15.
struct TocEntry {
    uint32_t offset = 0;
    uint32_t length = 0;
    uint8_t flags = 0;
};

// Stores the lowest byte first, so 0x01020304 becomes 04 03 02 01. It overwrites in place: bytes
// must already reach to at + 4.
void Put32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// A 104-byte header (never read, so filled with noise), then the entries.
std::string MakeToc(const std::vector<TocEntry>& entries) {
    std::string toc(104, 'H');
    for (const TocEntry& e : entries) {
        // The bytes not set below stay 0x5A rather than zero, so a source that took any of them
        // for an offset, a length or a flag would give a different stream.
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
    // The entry is made before the text grows, so its offset is the old size: after the 14 bytes
    // of "deleted junk" and its CR LF, the next message gets offset 14. Appending first would make
    // it point behind its own message.
    TocEntry Message(const std::string& message, uint8_t flags = 0) {
        TocEntry entry{static_cast<uint32_t>(text.size()), static_cast<uint32_t>(message.size()),
                       flags};
        text += message;
        return entry;
    }
    // Adds bytes that no entry points at, as a deleted message leaves them. They must never show
    // up in a stream that follows the table.
    void Other(const std::string& bytes) { text += bytes; }
};

// Both messages are 67 bytes long, which the sums in the tests below build on: A and B together
// make a mailbox of 134 bytes with B at offset 67.
const std::string kMessageA =
    "From a@example.com Mon Jan  1 10:00:00 1996\r\nSubject: A\r\n\r\nbody A\r\n";
const std::string kMessageB =
    "From b@example.com Tue Jan  2 11:00:00 1996\r\nSubject: B\r\n\r\nbody B\r\n";

// How the source is given memory and asked for bytes: its blocks (none: an
// entry at a time, straight into the caller's buffer) and the room of each
// read.
struct Reading {
    // The table blocks used here are whole multiples of 218, so that a block holds whole entries;
    // zero means no block.
    uint32_t tableBlock = 0;
    uint32_t aheadBlock = 0;
    uint32_t room = 4096;
};

const std::vector<Reading>& Readings() {
    // Other tests pick from this list by position (0, 1, 4 and the last), so a new reading in the
    // middle changes what they cover. Rooms of 1, 5 and 7 bytes cut through key lines, separators
    // and CR LF pairs; the last reading holds any mailbox here in one block.
    static const std::vector<Reading> readings = {
        {0, 0, 1},
        {0, 0, 7},
        {0, 0, 4096},
        {218, 5, 1},
        {218 * 2, 13, 5},
        {218 * 3, 64, 64},
        {218 * 256, 1 << 20, 1 << 20},
    };
    return readings;
}

class MailboxSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::InstallResources(&resources::ProgramResources());
        // The texts are loaded after the resources are installed. A failed assertion here also
        // keeps the test body from running.
        ASSERT_TRUE(core::LoadProgramTexts());
    }

    // Everything a test wants to know of a run, copied out because the source is closed, and often
    // gone, when the test looks.
    struct Outcome {
        bool opened = false;
        bool usesTable = false;
        bool tableUnusable = false;
        bool unreadable = false;
        std::string unreadablePath;  // and why, when unreadable
        platform::FsResult readFailure = platform::FsResult::ok;
        bool readFailed = false;
        int checkSteps = 0;
        std::string stream;
        std::vector<size_t> messageStarts;  // in the stream
        uint64_t processed = 0;             // after the last read
    };

    // Checks EUDORA\IN.MBX and reads its stream to the end.
    Outcome Run(MailboxSource& source, const Reading& reading = {}) {
        // Start gets bare pointers to these blocks, so they are declared here to live until after
        // Close.
        std::vector<char> table(reading.tableBlock), ahead(reading.aheadBlock);
        // An empty vector may return a non-null data(), so a block of size zero is passed as null
        // explicitly.
        source.Start(drive.Dos("EUDORA\\IN.MBX"), table.empty() ? nullptr : table.data(),
                     reading.tableBlock, ahead.empty() ? nullptr : ahead.data(),
                     reading.aheadBlock);
        Outcome outcome;
        // The step that reports done is counted too, so a check that ends at once gives 1. The
        // limit turns a check that never ends into a failed expectation instead of a hanging test.
        for (bool done = false; !done && outcome.checkSteps < 100000; ++outcome.checkSteps)
            source.CheckStep(done);
        // The verdict is taken before Open and Read, so it shows what the check alone decided.
        outcome.usesTable = source.usesTable();
        outcome.tableUnusable = source.tableUnusable();
        outcome.unreadable = source.unreadable();
        outcome.unreadablePath = source.unreadablePath();
        outcome.readFailure = source.readFailure();
        outcome.opened = source.Open();
        std::vector<char> buffer(reading.room);
        while (outcome.opened && !source.AtEnd()) {
            // Goes in as the room of the buffer and comes back as the number of bytes delivered,
            // so it is set anew for each read.
            uint32_t count = reading.room;
            // The bytes of a failed read are not added, so the stream holds only what successful
            // reads brought.
            if (!source.Read(buffer.data(), count)) {
                outcome.readFailed = true;
                break;
            }
            // The source gives the start relative to this read; adding the stream's size makes it
            // a position in the stream. This has to come before the append: with 40 bytes streamed
            // and a start of 3, the message begins at 43.
            if (source.messageStart() != MailboxSource::kNoMessageStart)
                outcome.messageStarts.push_back(outcome.stream.size() + source.messageStart());
            outcome.stream.append(buffer.data(), count);
        }
        outcome.processed = source.processed();
        source.Close();
        return outcome;
    }
    Outcome Run(const Reading& reading = {}) {
        MailboxSource source;
        return Run(source, reading);
    }

    // Without a table it writes only the mailbox and leaves an older IN.toc where it is. An empty
    // string is different: it makes a table file of zero bytes.
    void WriteMailbox(const std::string& mailbox, const std::optional<std::string>& toc) {
        drive.Write("EUDORA/IN.MBX", mailbox);
        if (toc)
            drive.Write("EUDORA/IN.toc", *toc);
    }

    TempDrive drive;
    // Collects the messages shown during a test, so that a test can require that there were none.
    CapturedMessages messages;
};

// The layout fills the mailbox and lists the entries separately, so the order of the table can
// differ from the order in the file.
struct StreamCase {
    const char* name;
    std::function<void(MailboxBuilder&, std::vector<TocEntry>&)> layout;
    std::string expected;
};

TEST_F(MailboxSourceTest, StreamsTheListedMessagesInTableOrder) {
    const std::vector<StreamCase> cases = {
        {"other text before, between and after; table order reversed",
         [](MailboxBuilder& m, std::vector<TocEntry>& toc) {
             // The unlisted text between the two messages starts with "From " like a real
             // separator, yet must be skipped: the entries decide, not the look of the text. With
             // the table as {b, a}, the source also has to go back in the file for its second
             // message.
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
             // 0x81 has the top bit set and 0x7F has every bit but that one, so only bit 0x80 may
             // bring the key line.
             toc = {m.Message(kMessageA, 0x81), m.Message(kMessageB, 0x7F)};
         },
         kKeyLine + kMessageA + kMessageB},
        {"a message without a final line break gets CR LF; CR or LF alone is kept",
         [](MailboxBuilder& m, std::vector<TocEntry>& toc) {
             // The first message is 27 bytes and ends without a break, so CR LF is added and the
             // second begins at 29. A lone CR or LF at the end counts as a break and gets nothing
             // added.
             toc = {m.Message("From\tx@y Mon\r\nno line break"), m.Message("From c\rcr\r"),
                    m.Message("From d\nlf\n", 0x80)};
         },
         "From\tx@y Mon\r\nno line break\r\nFrom c\rcr\r" + kKeyLine + "From d\nlf\n"},
        {"one message listed twice, the mailbox large enough for both",
         [](MailboxBuilder& m, std::vector<TocEntry>& toc) {
             TocEntry a = m.Message(kMessageA);
             // Two listings of 67 bytes add up to 134, and this filler makes the mailbox exactly
             // that long. The damage cases below hold the opposite: listings that add up to more
             // than the mailbox make the table unusable.
             m.Other(std::string(kMessageA.size(), 'x'));
             toc = {a, a};
         },
         kMessageA + kMessageA},
    };
    // The stream must not depend on the blocks or on how reads cut it.
    for (const Reading& reading : Readings()) {
        for (const StreamCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", blocks " + std::to_string(reading.tableBlock) +
                         "/" + std::to_string(reading.aheadBlock) + ", room " +
                         std::to_string(reading.room));
            MailboxBuilder mailbox;
            std::vector<TocEntry> entries;
            c.layout(mailbox, entries);
            WriteMailbox(mailbox.text, MakeToc(entries));

            Outcome outcome = Run(reading);
            ASSERT_TRUE(outcome.opened);
            EXPECT_TRUE(outcome.usesTable);
            EXPECT_FALSE(outcome.tableUnusable);
            EXPECT_FALSE(outcome.readFailed);
            EXPECT_EQ(outcome.stream, c.expected);
            // One read brings one message's beginning at most, and says where.
            std::vector<size_t> starts;
            size_t position = 0;
            for (const TocEntry& entry : entries) {
                // A message starts behind its key line, not at it. In the flag case A starts at
                // the key line's size and B 67 bytes later.
                position += (entry.flags & 0x80) != 0 ? kKeyLine.size() : 0;
                starts.push_back(position);
                position += entry.length;
                // The added CR LF is not part of the entry's length, so the two bytes are counted
                // here, by the same rule the stream follows.
                position +=
                    core::IsLineBreak(mailbox.text[entry.offset + entry.length - 1]) ? 0 : 2;
            }
            EXPECT_EQ(outcome.messageStarts, starts);
            // Progress must end at the full size of the file, although deleted text is never
            // streamed and a message may be streamed twice.
            EXPECT_EQ(outcome.processed, mailbox.text.size());
            EXPECT_EQ(drive.List("EUDORA"), (std::vector<std::string>{"IN.MBX", "IN.toc"}));
        }
    }
    EXPECT_TRUE(messages.texts().empty());
}

// The check reads one table block per step.
TEST_F(MailboxSourceTest, ChecksOneTableBlockPerStep) {
    MailboxBuilder mailbox;
    std::vector<TocEntry> entries;
    for (int i = 0; i < 10; ++i)
        entries.push_back(mailbox.Message(i % 2 == 0 ? kMessageA : kMessageB));
    WriteMailbox(mailbox.text, MakeToc(entries));
    // One step comes before the entries, then one for each block: ten entries, three to a block,
    // take 3 + 3 + 3 + 1, so four steps. A block of 256 takes them all in one, and no block means
    // one entry per step.
    EXPECT_EQ(Run({218 * 3, 64, 64}).checkSteps, 1 + 4);
    EXPECT_EQ(Run({218 * 256, 64, 64}).checkSteps, 1 + 1);
    EXPECT_EQ(Run({0, 0, 64}).checkSteps, 1 + 10);
}

struct FailureCase {
    const char* name;
    std::string mailbox;
    std::optional<std::string> toc;  // nothing: no table file
};

// Each case breaks one rule of the table and mostly leaves the rest valid, so that a check which
// skips that rule would accept the table. Several keep a valid first entry, which shows that one
// bad entry is enough to drop the whole table.
std::vector<FailureCase> FailureCases() {
    MailboxBuilder m;
    m.Other("deleted junk\r\n");
    TocEntry a = m.Message(kMessageA);
    TocEntry b = m.Message(kMessageB);
    TocEntry lower = m.Message("from lower@example.com Mon\r\nx\r\n");
    TocEntry noBlank = m.Message("Fromage: cheese\r\nx\r\n");
    const std::string text = m.text;
    const uint32_t size = static_cast<uint32_t>(text.size());
    std::string good = MakeToc({a, b});

    // Starts with a header of the right size and adds exactly three entries' worth of bytes, so
    // the size passes and the entries themselves must be refused. The fixed seed gives the same
    // bytes in every run.
    std::string garbage = MakeToc({});
    std::mt19937 generator(42);
    for (int i = 0; i < 3 * 218; ++i)
        garbage += static_cast<char>(generator() & 0xFF);

    // Exactly as long as its one message, so listing it three times asks for 201 bytes of a
    // 67-byte mailbox.
    MailboxBuilder once;
    TocEntry only = once.Message(kMessageA);

    // In the overflow case b.offset is 81, and 81 + 0xFFFFFFF8 wraps to 73 in 32 bits, which lies
    // inside the mailbox: only a wider sum or a subtraction finds the error. The entry that runs
    // past the end does so by a single byte, and the two entries of 8 bytes are each valid alone
    // but need 16 bytes of a mailbox that has 8.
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

// The whole mailbox is chosen without a message; only a table that is there
// counts as unusable.
TEST_F(MailboxSourceTest, AnyDamageChoosesTheWholeMailboxSilently) {
    for (const FailureCase& c : FailureCases()) {
        for (const Reading& reading : {Readings()[1], Readings()[4], Readings().back()}) {
            SCOPED_TRACE(std::string(c.name) + ", room " + std::to_string(reading.room));
            // WriteMailbox does not remove a table left by an earlier round, so the directory is
            // emptied first.
            std::filesystem::remove_all(drive.Host("EUDORA"));
            WriteMailbox(c.mailbox, c.toc);

            Outcome outcome = Run(reading);
            EXPECT_TRUE(outcome.opened);
            EXPECT_FALSE(outcome.usesTable);
            // A table file of zero bytes counts as unusable; a table that does not exist does not.
            EXPECT_EQ(outcome.tableUnusable, c.toc.has_value());
            EXPECT_FALSE(outcome.readFailed);
            EXPECT_TRUE(outcome.stream == c.mailbox);
            // The whole mailbox is given as plain bytes: no starts are reported, even though it
            // contains "From " lines.
            EXPECT_TRUE(outcome.messageStarts.empty());
            EXPECT_EQ(outcome.processed, c.mailbox.size());
            std::vector<std::string> expected = {"IN.MBX"};
            if (c.toc)
                expected.push_back("IN.toc");
            EXPECT_EQ(drive.List("EUDORA"), expected);
        }
    }
    EXPECT_TRUE(messages.texts().empty());
}

TEST_F(MailboxSourceTest, AMissingMailboxCannotBeOpened) {
    drive.Write("EUDORA/IN.toc", MakeToc({{0, 10}}));
    Outcome outcome = Run();
    EXPECT_FALSE(outcome.opened);
    EXPECT_FALSE(outcome.usesTable);
    // A source that was never started has to refuse a read and set the count to 0, so that a
    // caller does not take the untouched buffer for data.
    MailboxSource never;
    EXPECT_FALSE(never.usesTable());
    uint32_t count = 10;
    char byte = 0;
    EXPECT_FALSE(never.Read(&byte, count));
    EXPECT_EQ(count, 0u);
}

// A table of gigabytes beside a small mailbox is refused in the first step,
// without reading through it.
TEST_F(MailboxSourceTest, AGiganticTableIsRefusedAtOnce) {
    WriteMailbox(kMessageA, MakeToc({{0, static_cast<uint32_t>(kMessageA.size())}}));
    std::error_code error;
    // The first entry is valid and the size is a whole number of entries, so neither can be the
    // reason for the refusal; what remains is that 20 million messages cannot fit into 67 bytes.
    // The ull suffix is needed because the product, 4,360,000,000, does not fit in 32 bits.
    std::filesystem::resize_file(drive.Host("EUDORA/IN.toc"), 104 + 218ull * 20'000'000, error);
    if (error)
        GTEST_SKIP() << "no sparse file: " << error.message();
    Outcome outcome = Run();
    EXPECT_FALSE(outcome.usesTable);
    EXPECT_EQ(outcome.checkSteps, 1);
    EXPECT_EQ(outcome.stream, kMessageA);
}

// Once the table is chosen, a mailbox that no longer matches it fails the
// read: the choice is never changed midway. What the check read ahead is
// streamed as it was then: with a block that holds the whole mailbox, the
// stream is the checked mailbox.
TEST_F(MailboxSourceTest, AMailboxChangedAfterTheCheckFailsTheRead) {
    MailboxBuilder mailbox;
    std::vector<TocEntry> entries = {mailbox.Message(kMessageA), mailbox.Message(kMessageB)};
    WriteMailbox(mailbox.text, MakeToc(entries));
    // The first change leaves 77 bytes, so B ends after ten of its own. The second keeps the size
    // and alters only B's first letter, so comparing sizes would not notice it.
    const std::vector<std::pair<const char*, std::string>> changes = {
        {"cut short", mailbox.text.substr(0, kMessageA.size() + 10)},
        {"second message no longer a separator", kMessageA + "X" + kMessageB.substr(1)},
    };
    for (const auto& [name, changed] : changes) {
        for (const Reading& reading : {Readings()[0], Readings()[4], Readings().back()}) {
            SCOPED_TRACE(name);
            // The mailbox is 134 bytes: read-ahead blocks of 0 and 13 bytes cannot hold it, the
            // last reading's block can.
            const bool readAheadWhole = reading.aheadBlock >= mailbox.text.size();
            std::vector<char> table(reading.tableBlock), ahead(reading.aheadBlock);
            // The steps of Run are written out here because the file has to change between Open
            // and the first read.
            MailboxSource source;
            source.Start(drive.Dos("EUDORA\\IN.MBX"), table.empty() ? nullptr : table.data(),
                         reading.tableBlock, ahead.empty() ? nullptr : ahead.data(),
                         reading.aheadBlock);
            for (bool done = false; !done;)
                source.CheckStep(done);
            ASSERT_TRUE(source.usesTable());
            ASSERT_TRUE(source.Open());
            // The stream is a temporary, closed at the end of this statement, so the new contents
            // are in the file before the first read.
            std::ofstream(drive.Host("EUDORA/IN.MBX"), std::ios::binary | std::ios::trunc)
                << changed;
            std::vector<char> buffer(64);
            std::string stream;
            bool failed = false;
            while (!source.AtEnd() && !failed) {
                uint32_t count = 64;
                failed = !source.Read(buffer.data(), count);
                stream.append(buffer.data(), count);
            }
            EXPECT_EQ(failed, !readAheadWhole);
            if (readAheadWhole) {
                EXPECT_EQ(stream, mailbox.text);
            }
            source.Close();
            // Puts back the mailbox that the table describes; without this the next round's check
            // would refuse the table.
            drive.Write("EUDORA/IN.MBX", mailbox.text);
        }
    }
}

struct CheckFaultCase {
    const char* name;
    FsOperation operation;
    // Counted from 1 and separately for each operation, over the table and the mailbox together.
    size_t call;
    platform::FsResult cause;
    const char* unreadable;  // the file named for it; else (null) the whole mailbox is given
};

// During the check the statuses come mailbox first, the opens likewise; a
// seek and a read of the table come before those of the mailbox. A table
// that is not there or ends early is passed over for the whole mailbox; a
// table or mailbox that is there but cannot be examined or read gives
// neither, for the whole file would bring back the messages the table no
// longer lists.
TEST_F(MailboxSourceTest, ATableThatCannotBeReadGivesNeitherItNorTheWholeMailbox) {
    // The call numbers hold for a run without blocks over a table of one entry: read 1 is then the
    // entry and read 2 the message's beginning in the mailbox. The same read 1 appears twice to
    // show that the cause decides: endOfFile falls back to the whole mailbox, ioError gives
    // neither.
    const CheckFaultCase cases[] = {
        {"table gone before its open", FsOperation::open, 2, platform::FsResult::notFound, nullptr},
        {"table open refused", FsOperation::open, 2, platform::FsResult::accessDenied, "IN.toc"},
        {"table open fails", FsOperation::open, 2, platform::FsResult::ioError, "IN.toc"},
        {"table status gone", FsOperation::status, 2, platform::FsResult::notFound, nullptr},
        {"table status refused", FsOperation::status, 2, platform::FsResult::accessDenied,
         "IN.toc"},
        {"mailbox status fails", FsOperation::status, 1, platform::FsResult::ioError, "IN.MBX"},
        {"table seek fails", FsOperation::seek, 1, platform::FsResult::ioError, "IN.toc"},
        {"mailbox seek fails", FsOperation::seek, 2, platform::FsResult::ioError, "IN.MBX"},
        {"table read fails", FsOperation::read, 1, platform::FsResult::ioError, "IN.toc"},
        {"table ends early", FsOperation::read, 1, platform::FsResult::endOfFile, nullptr},
        {"mailbox read fails", FsOperation::read, 2, platform::FsResult::ioError, "IN.MBX"},
    };
    MailboxBuilder mailbox;
    mailbox.Other("deleted\r\n");
    std::vector<TocEntry> entries = {mailbox.Message(kMessageA, 0x80)};
    WriteMailbox(mailbox.text, MakeToc(entries));
    for (const CheckFaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        FaultFileSystem files(platform::HostFiles());
        files.FailCall(c.operation, c.call, c.cause);
        Outcome outcome;
        {
            // The faults are in place only during the run, so the checks of the drive afterwards
            // use the real file system.
            ScopedFileSystem installed(files);
            outcome = Run();
        }
        // Shows that the numbered call was really reached. If the source made fewer calls, the
        // case would otherwise test nothing.
        EXPECT_EQ(files.FaultsFired(), 1u);
        const bool unreadable = c.unreadable != nullptr;
        EXPECT_EQ(outcome.unreadable, unreadable);
        if (unreadable) {
            EXPECT_EQ(outcome.unreadablePath, drive.Dos(std::string("EUDORA\\") + c.unreadable));
            EXPECT_EQ(outcome.readFailure, c.cause);
        }
        EXPECT_FALSE(outcome.usesTable);
        EXPECT_EQ(outcome.opened, !unreadable);
        EXPECT_EQ(outcome.stream, unreadable ? "" : mailbox.text);
        // An open that failed gave no handle, so there is one close fewer to expect in those
        // cases.
        EXPECT_EQ(files.Calls(FsOperation::close),
                  files.Calls(FsOperation::open) - (c.operation == FsOperation::open ? 1 : 0));
    }
    EXPECT_TRUE(messages.texts().empty());
}

// A mailbox that could not be opened during the check is not opened later
// behind the check's back.
TEST_F(MailboxSourceTest, AMailboxThatCouldNotBeOpenedIsNotTriedAgain) {
    MailboxBuilder mailbox;
    std::vector<TocEntry> entries = {mailbox.Message(kMessageA)};
    WriteMailbox(mailbox.text, MakeToc(entries));
    FaultFileSystem files(platform::HostFiles());
    // The first open is the mailbox's, so this fault comes before the table is opened.
    files.FailCall(FsOperation::open, 1, platform::FsResult::ioError);
    Outcome outcome;
    {
        ScopedFileSystem installed(files);
        outcome = Run();
    }
    EXPECT_FALSE(outcome.opened);
    // Unlike a failure later in the check, a mailbox that does not open is not reported as
    // unreadable; it shows only in Open returning false.
    EXPECT_FALSE(outcome.unreadable);
    // One call in all: the table is not opened after the failure, and Open does not try the
    // mailbox again.
    EXPECT_EQ(files.Calls(FsOperation::open), 1u);
}

// Every file-system call fails in turn: the source gives the table's
// stream, or the whole mailbox when the fault came during the check, or a
// failed open or read; it always closes what it opened and writes nothing.
TEST_F(MailboxSourceTest, AFaultInAnyFileCallEndsCleanly) {
    MailboxBuilder mailbox;
    mailbox.Other("junk\r\n");
    std::vector<TocEntry> entries = {mailbox.Message(kMessageA, 0x80),
                                     mailbox.Message("From b\r\nno line break")};
    WriteMailbox(mailbox.text, MakeToc(entries));
    const std::string expected = kKeyLine + kMessageA + "From b\r\nno line break\r\n";

    const std::vector<std::pair<FsOperation, platform::FsResult>> faults = {
        {FsOperation::status, platform::FsResult::ioError},
        {FsOperation::open, platform::FsResult::accessDenied},
        {FsOperation::seek, platform::FsResult::ioError},
        {FsOperation::read, platform::FsResult::ioError},
        {FsOperation::close, platform::FsResult::ioError},
    };
    for (const Reading& reading : {Readings()[1], Readings()[4]}) {
        for (const auto& [operation, result] : faults) {
            // No call count is written down: n grows until a run makes fewer than n calls of the
            // operation and no fault fires. If a run makes two opens, n = 3 is the last round, and
            // it also checks the undisturbed result.
            for (size_t n = 1;; ++n) {
                SCOPED_TRACE("operation " + std::to_string(static_cast<int>(operation)) +
                             ", call " + std::to_string(n));
                FaultFileSystem files(platform::HostFiles());
                files.FailCall(operation, n, result);
                Outcome outcome;
                {
                    ScopedFileSystem installed(files);
                    outcome = Run(reading);
                }
                // Opens that failed are taken off, since they left nothing to close. A close that
                // fails still counts as a call, so the comparison also rules out closing a handle
                // twice.
                size_t handles = files.Calls(FsOperation::open);
                if (operation == FsOperation::open)
                    handles -= files.FaultsFired();
                EXPECT_EQ(files.Calls(FsOperation::close), handles);
                EXPECT_EQ(files.Calls(FsOperation::create), 0u);
                // After a failed read the stream may end anywhere, so the content is compared only
                // for runs that reached the end. Which content is right depends on what the check
                // chose.
                if (outcome.opened && !outcome.readFailed) {
                    EXPECT_EQ(outcome.stream, outcome.usesTable ? expected : mailbox.text);
                }
                EXPECT_EQ(drive.List("EUDORA"), (std::vector<std::string>{"IN.MBX", "IN.toc"}));
                if (files.FaultsFired() == 0) {
                    EXPECT_TRUE(outcome.usesTable);
                    EXPECT_EQ(outcome.stream, expected);
                    break;
                }
            }
        }
    }
    EXPECT_TRUE(messages.texts().empty());
}

// Reads in binary so that CR LF and table bytes stay as they are. A file that cannot be opened
// gives nothing, which makes the test skip instead of fail.
std::optional<std::string> ReadSample(const std::string& relative) {
    std::ifstream in(std::string(PRIMPORT_SHARED_DIR) + "/peers-data/" + relative,
                     std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The reverse of Put32: starts at the highest byte and shifts it up. The cast matters where char
// is signed, since a byte such as 0xF0 would otherwise be extended with ones and spoil the upper
// bits.
uint32_t Get32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

TEST_F(MailboxSourceTest, StreamsTheFiveMessagesOfARealEudoraMailbox) {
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
        // Adds no CR LF after a message, so the comparison holds only as long as each listed
        // message of the sample ends in a line break.
        expected += mbx->substr(Get32(*toc, at), Get32(*toc, at + 4));
    }
    // Guards the expectation itself: if the flag were read from the wrong byte, the expected
    // stream could be wrong in the same way as the source.
    ASSERT_EQ(flagged, 2);

    for (const Reading& reading : Readings()) {
        Outcome outcome = Run(reading);
        EXPECT_TRUE(outcome.usesTable);
        EXPECT_EQ(outcome.stream, expected);
        EXPECT_EQ(outcome.processed, mbx->size());
    }
}

}  // namespace
