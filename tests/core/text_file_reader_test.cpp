/*
 * Runs the reader over files held in memory and compares the lines it delivers with the lines the
 * splitting rules call for. A test hands over a file through Open or Attach, RunLoop calls
 * ReadStep until the done flag is set or a step fails, and CollectingReader gathers the lines in
 * OnLine. Reaching the end of a file does not release its handle, so tests that expect no open
 * handle after a full read close the reader or let it go first.
 */
#include "core/text_file_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/file_utils.h"
#include "core/owned_file.h"
#include "tests/support/allocation_budget.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/memory_file_system.h"

namespace {

using testing_support::FaultFileSystem;
using testing_support::FsOperation;
using testing_support::MemoryFileSystem;
using testing_support::ScopedFileSystem;

constexpr char kPath[] = "C:\\DATA\\FILE.TXT";

// Keeps every line; can fail or set done at a chosen line (1-based).
class CollectingReader : public core::LineReader {
  public:
    // The failing line is refused before it is stored: with failAtLine 2, size is 1 when the
    // second line arrives, 1 + 1 matches and only the first is kept. A line that sets done is
    // stored and still returns true.
    bool OnLine(const char* line, uint32_t length, bool& done) override {
        if (lines.size() + 1 == failAtLine)
            return false;
        lines.emplace_back(line, length);
        if (lines.size() == doneAtLine)
            done = true;
        return true;
    }

    std::vector<std::string> lines;
    // Zero turns either trigger off: size() + 1 is at least 1, and size() is at least 1 once a
    // line has been stored.
    size_t failAtLine = 0;
    size_t doneAtLine = 0;
};

struct LoopResult {
    bool done = false;  // the loop ended on the done flag, not on a failure
    int steps = 0;
};

// The callers' loop, with a step limit so that a reader that never ends fails
// the test instead of hanging it.
LoopResult RunLoop(core::TextFileReader& reader) {
    LoopResult result;
    while (!result.done && reader.ReadStep(result.done)) {
        if (++result.steps > 10'000'000) {
            ADD_FAILURE() << "the reader does not end";
            break;
        }
    }
    return result;
}

// The lines the splitting rules promise for a buffer of capacity bytes:
// runs of CR and LF end lines, a terminated line needs capacity - 1 bytes
// at most, the final unterminated one capacity bytes at most.
std::vector<std::string> ExpectedLines(std::string_view content, size_t capacity) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < content.size()) {
        // Skipping the whole run of line ends means blank lines give no entry, and content made
        // only of line ends stops here.
        pos = content.find_first_not_of("\r\n", pos);
        if (pos == std::string_view::npos)
            break;
        size_t end = content.find_first_of("\r\n", pos);
        const bool terminated = end != std::string_view::npos;
        if (!terminated)
            end = content.size();
        const size_t length = end - pos;
        // A terminated line needs room for itself and the first byte of its line end. With
        // capacity 1024, 1023 bytes and a CR are kept, 1024 bytes and a CR are dropped, and 1024
        // bytes at the end of the file are kept.
        if (terminated ? length < capacity : length <= capacity) {
            lines.emplace_back(content.substr(pos, length));
        }
        pos = end;
    }
    return lines;
}

std::string ReadHostFile(const std::string& path) {
    // Binary mode keeps CR and LF as they are in the file. A file that cannot be opened gives an
    // empty string, which the caller takes as missing.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

class TextFileReaderTest : public ::testing::Test {
  protected:
    // The budget outlives the test object, so it is lifted here, which also happens after a failed
    // ASSERT has left the test early.
    void TearDown() override { testing_support::SetAllocationBudget(std::nullopt); }

    std::vector<std::string> ReadLines(std::string_view content, uint32_t capacity,
                                       size_t chunkLimit) {
        files.AddFile(kPath, content);
        files.SetReadChunkLimit(chunkLimit);
        CollectingReader reader;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and will not
        // compile in a function that returns one.
        EXPECT_TRUE(reader.Open(kPath, capacity));
        EXPECT_TRUE(RunLoop(reader).done);
        reader.Close();
        EXPECT_EQ(files.OpenHandleCount(), 0u);
        return reader.lines;
    }

    // Declared before installed, which refers to it: members are destroyed in reverse order, so
    // the file system is still there when installed goes.
    MemoryFileSystem files;
    ScopedFileSystem installed{files};
};

struct SplitCase {
    const char* name;
    std::string content;
    uint32_t capacity;
    std::vector<std::string> lines;
};

TEST_F(TextFileReaderTest, SplitsLinesByTheRules) {
    const std::string line1023(1023, 'x');
    const std::string line1024(1024, 'z');
    // In the last case a full first read of 16 bytes ends with abcd, after ten digits and CR LF.
    // Those four bytes have to be kept until the rest of the line arrives.
    const std::vector<SplitCase> cases = {
        {"empty file", "", 1024, {}},
        {"only line ends", "\r\n\r\n", 1024, {}},
        {"unterminated last line", "one\r\ntwo", 1024, {"one", "two"}},
        {"every kind of line end",
         "a\r\nb\nc\rd\n\re\r\r\n\nf",
         1024,
         {"a", "b", "c", "d", "e", "f"}},
        {"1023 bytes and CR LF fit", line1023 + "\r\nnext\r\n", 1024, {line1023, "next"}},
        {"1024 bytes and CR LF are dropped", line1024 + "\r\nnext\r\n", 1024, {"next"}},
        {"a line over several chunks is dropped whole",
         "first\r\n" + std::string(3000, 'y') + "\r\nnext",
         1024,
         {"first", "next"}},
        {"the last line may fill the buffer", "a\r\n" + line1024, 1024, {"a", line1024}},
        {"a line across a chunk boundary",
         "0123456789\r\nabcdefghij\r\nk",
         16,
         {"0123456789", "abcdefghij", "k"}},
    };
    for (const SplitCase& c : cases) {
        for (size_t chunkLimit : {0, 1, 7}) {
            SCOPED_TRACE(std::string(c.name) + ", reads of at most " + std::to_string(chunkLimit));
            EXPECT_EQ(ReadLines(c.content, c.capacity, chunkLimit), c.lines);
        }
    }
}

// Every buffer size and every read size must give the lines the rules
// promise for that buffer size.
TEST_F(TextFileReaderTest, BufferAndReadSizesDoNotChangeTheLines) {
    std::string content;
    const char* terminators[] = {"\r\n", "\n", "\r", "\n\r", "\r\n\r\n"};
    for (int i = 0; i < 60; ++i) {
        // The lengths run through every value from 1 to 41, as 7 and 41 share no factor and 60
        // rounds cover all 41 remainders. Neighbouring lines use different letters, so joined
        // lines show up.
        content +=
            std::string(static_cast<size_t>(i * 7 % 41 + 1), static_cast<char>('a' + i % 26));
        content += terminators[i % 5];
    }
    content += "last line without end";
    // At capacity 1 no line fits, the 21 bytes of the last line are kept from capacity 21, and
    // from 42 on every line is kept, so each line length is tried on both sides of its limit.
    for (uint32_t capacity = 1; capacity <= 120; ++capacity) {
        for (size_t chunkLimit : {0, 1, 2, 3, 5, 8}) {
            SCOPED_TRACE("buffer " + std::to_string(capacity) + ", reads of at most " +
                         std::to_string(chunkLimit));
            ASSERT_EQ(ReadLines(content, capacity, chunkLimit), ExpectedLines(content, capacity));
        }
    }
}

TEST_F(TextFileReaderTest, RealEudoraFilesReadAlikeWithEveryBuffer) {
    const std::string shared = PRIMPORT_SHARED_DIR;
    const char* fixtures[] = {"/peers-data/eudora2unix-win71/In.mbx",
                              "/peers-data/eudora2unix-mac624/In",
                              "/peers-data/eudora2unix-original/test1.mbox"};
    int found = 0;
    for (const char* fixture : fixtures) {
        const std::string content = ReadHostFile(shared + fixture);
        if (content.empty())
            continue;
        ++found;
        for (uint32_t capacity : {512u, 1000u, 1024u, 5494u, 5495u, 16384u}) {
            for (size_t chunkLimit : {0, 3, 1000}) {
                SCOPED_TRACE(std::string(fixture) + ", buffer " + std::to_string(capacity) +
                             ", reads of at most " + std::to_string(chunkLimit));
                ASSERT_EQ(ReadLines(content, capacity, chunkLimit),
                          ExpectedLines(content, capacity));
            }
        }
    }
    if (found == 0)
        GTEST_SKIP() << "no sample files in " << shared;
}

TEST_F(TextFileReaderTest, ReadErrorMidFileKeepsTheLinesDelivered) {
    files.AddFile(kPath, "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");
    FaultFileSystem faults(files);
    ScopedFileSystem withFaults(faults);
    // With a 12-byte buffer the first read brings one, two and the first two bytes of three. The
    // second read fails, so th is never delivered as a line.
    faults.FailCall(FsOperation::read, 2, platform::FsResult::ioError);
    CollectingReader reader;
    ASSERT_TRUE(reader.Open(kPath, 12));
    EXPECT_FALSE(RunLoop(reader).done);
    EXPECT_EQ(reader.lines, (std::vector<std::string>{"one", "two"}));
    reader.Close();
    EXPECT_EQ(files.OpenHandleCount(), 0u);
}

// Whichever call fails, the reading ends cleanly: the lines delivered are
// the file's first lines, whole, a run that ends as done has them all, and
// no handle stays open.
TEST_F(TextFileReaderTest, FaultSweepEndsCleanlyAtEveryCall) {
    const std::string content = "alpha\r\nbeta\r\ngamma delta\r\nepsilon\r\nzeta";
    files.AddFile(kPath, content);
    const std::vector<std::string> all = ExpectedLines(content, 16);
    FaultFileSystem faults(files);
    ScopedFileSystem withFaults(faults);
    for (FsOperation operation : {FsOperation::open, FsOperation::read, FsOperation::atEnd}) {
        // No upper bound is needed: once call is greater than the number of such calls a full read
        // makes, the fault does not fire and the loop breaks after checking for a complete result.
        for (size_t call = 1;; ++call) {
            SCOPED_TRACE("operation " + std::to_string(static_cast<int>(operation)) + ", call " +
                         std::to_string(call));
            faults.Reset();
            faults.FailCall(operation, call, platform::FsResult::ioError);
            CollectingReader reader;
            ASSERT_TRUE(reader.Open(kPath, 16));
            const bool done = RunLoop(reader).done;
            reader.Close();
            EXPECT_EQ(files.OpenHandleCount(), 0u);
            // Has to come first and be fatal: std::equal with three iterators reads as many
            // elements from all as lines has.
            ASSERT_LE(reader.lines.size(), all.size());
            EXPECT_TRUE(std::equal(reader.lines.begin(), reader.lines.end(), all.begin()));
            if (done) {
                EXPECT_EQ(reader.lines, all);
            }
            if (faults.FaultsFired() == 0) {
                EXPECT_TRUE(done);
                EXPECT_EQ(reader.lines, all);
                break;
            }
        }
    }
}

TEST_F(TextFileReaderTest, MissingFileOpensButTheFirstStepFails) {
    CollectingReader reader;
    // Open does not notice a path that does not exist, so callers must check the first ReadStep
    // before taking the file as present.
    ASSERT_TRUE(reader.Open("C:\\NO\\SUCH.TXT", 64));
    bool done = false;
    EXPECT_FALSE(reader.ReadStep(done));
    EXPECT_TRUE(reader.lines.empty());
}

TEST_F(TextFileReaderTest, BufferAllocationFailureFailsOpen) {
    files.AddFile(kPath, "line\r\n");
    // Set after AddFile, so that storing the file is not limited, and well below the 1024 bytes
    // the reader asks for.
    testing_support::SetAllocationBudget(100);
    CollectingReader reader;
    EXPECT_FALSE(reader.Open(kPath, 1024));
    EXPECT_EQ(files.OpenHandleCount(), 0u);
}

TEST_F(TextFileReaderTest, OnLineFailureStopsTheReading) {
    files.AddFile(kPath, "one\r\ntwo\r\nthree\r\n");
    CollectingReader reader;
    reader.failAtLine = 2;
    ASSERT_TRUE(reader.Open(kPath, 1024));
    EXPECT_FALSE(RunLoop(reader).done);
    EXPECT_EQ(reader.lines, std::vector<std::string>{"one"});
}

// The done flag ends the loop after the step, but the lines already in the
// buffer are still delivered.
TEST_F(TextFileReaderTest, DoneFlagEndsTheLoopAfterTheBufferedLines) {
    files.AddFile(kPath, "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\n");
    CollectingReader reader;
    reader.doneAtLine = 1;
    ASSERT_TRUE(reader.Open(kPath, 12));
    // The first 12 bytes hold one, two and th. The first line sets done, two is still handed over
    // in the same step, and the loop ends with three never completed.
    const LoopResult result = RunLoop(reader);
    EXPECT_TRUE(result.done);
    EXPECT_EQ(result.steps, 1);
    EXPECT_EQ(reader.lines, (std::vector<std::string>{"one", "two"}));
}

TEST_F(TextFileReaderTest, ReaderServesASecondFileAfterTheFirst) {
    files.AddFile("C:\\A.TXT", "first file\r\nends here");
    files.AddFile("C:\\B.TXT", "0123456789\r\nabcdefghijklm\r\nz");
    CollectingReader reader;
    ASSERT_TRUE(reader.Open("C:\\A.TXT", 16));
    EXPECT_TRUE(RunLoop(reader).done);
    reader.Close();
    reader.lines.clear();
    ASSERT_TRUE(reader.Open("C:\\B.TXT", 16));
    EXPECT_TRUE(RunLoop(reader).done);
    reader.Close();
    EXPECT_EQ(reader.lines, (std::vector<std::string>{"0123456789", "abcdefghijklm", "z"}));
    EXPECT_EQ(files.OpenHandleCount(), 0u);
}

// A reader left skipping a dropped line, or holding a partial one, starts
// the next file clean, and a second Open without Close leaks no handle.
TEST_F(TextFileReaderTest, OpenAgainStartsCleanWithoutLeaking) {
    files.AddFile("C:\\A.TXT", std::string(40, 'x'));
    files.AddFile("C:\\B.TXT", "b1\r\nb2\r\n");
    CollectingReader reader;
    ASSERT_TRUE(reader.Open("C:\\A.TXT", 16));
    bool done = false;
    // The step reads at most 16 of the 40 bytes and meets no line end, so the second Open comes in
    // the middle of a line.
    ASSERT_TRUE(reader.ReadStep(done));
    ASSERT_TRUE(reader.Open("C:\\B.TXT", 16));
    EXPECT_TRUE(RunLoop(reader).done);
    EXPECT_EQ(reader.lines, (std::vector<std::string>{"b1", "b2"}));
    reader.Close();
    EXPECT_EQ(files.OpenHandleCount(), 0u);
}

// The reader closes an attached file once, on Close or when it goes; the
// buffer stays the caller's.
TEST_F(TextFileReaderTest, AnAttachedFileIsTheReadersToClose) {
    files.AddFile(kPath, "one\r\ntwo\r\n");
    // Eight bytes end right after two, before its CR LF, so the line has to wait in the buffer for
    // another read. Declared outside the loop so that it outlives each reader using it.
    std::vector<char> buffer(8);
    for (const bool closeFirst : {true, false}) {
        SCOPED_TRACE(closeFirst);
        {
            core::OwnedFile file;
            ASSERT_EQ(core::FileOpenRead(kPath, file.Reset()), platform::FsResult::ok);
            CollectingReader reader;
            reader.Attach(std::move(file), buffer.data(), static_cast<uint32_t>(buffer.size()));
            EXPECT_FALSE(file.isOpen());
            EXPECT_TRUE(RunLoop(reader).done);
            EXPECT_EQ(reader.lines, (std::vector<std::string>{"one", "two"}));
            EXPECT_EQ(files.OpenHandleCount(), 1u);
            if (closeFirst) {
                reader.Close();
                EXPECT_EQ(files.OpenHandleCount(), 0u);
            }
        }
        EXPECT_EQ(files.OpenHandleCount(), 0u);
    }
}

// What the reader knows of the first file's end must not carry over to the
// file attached after it, whether that one is empty or longer.
TEST_F(TextFileReaderTest, AReaderAttachedAgainAfterTheEndReadsTheNextFileWhole) {
    files.AddFile("C:\\A.TXT", "a1\r\na2");
    files.AddFile("C:\\B.TXT", "");
    files.AddFile("C:\\C.TXT", "c1\r\nc2 is longer than the buffer\r\nc3\r\n");
    std::vector<char> buffer(16);
    CollectingReader reader;
    for (const char* path : {"C:\\A.TXT", "C:\\B.TXT", "C:\\C.TXT"}) {
        SCOPED_TRACE(path);
        core::OwnedFile file;
        ASSERT_EQ(core::FileOpenRead(path, file.Reset()), platform::FsResult::ok);
        // No Close in between: Attach itself has to let the previous file go, or the count below
        // would grow to 2.
        reader.Attach(std::move(file), buffer.data(), static_cast<uint32_t>(buffer.size()));
        EXPECT_EQ(files.OpenHandleCount(), 1u);
        EXPECT_TRUE(RunLoop(reader).done);
    }
    // The line c2 has 28 bytes and is dropped for the 16-byte buffer; the empty file adds nothing
    // but must still end as done.
    EXPECT_EQ(reader.lines, (std::vector<std::string>{"a1", "a2", "c1", "c3"}));
}

TEST_F(TextFileReaderTest, AttachAfterOpenReleasesTheReadersOwnFile) {
    files.AddFile(kPath, "one\r\n");
    CollectingReader reader;
    ASSERT_TRUE(reader.Open(kPath, 64));
    core::OwnedFile file;
    EXPECT_EQ(core::FileOpenRead(kPath, file.Reset()), platform::FsResult::ok);
    std::vector<char> buffer(64);
    reader.Attach(std::move(file), buffer.data(), static_cast<uint32_t>(buffer.size()));
    EXPECT_EQ(files.OpenHandleCount(), 1u);
    EXPECT_TRUE(RunLoop(reader).done);
    EXPECT_EQ(reader.lines, std::vector<std::string>{"one"});
    reader.Close();
    EXPECT_EQ(files.OpenHandleCount(), 0u);
}

// A processing step that never consumes fills the buffer and then fails;
// it never spins.
TEST_F(TextFileReaderTest, ReaderThatConsumesNothingEnds) {
    files.AddFile(kPath, "0123456789");
    core::TextFileReader reader;
    // Four of the ten bytes fill the buffer and none are consumed, so there is no room for another
    // read and the step has to fail.
    ASSERT_TRUE(reader.Open(kPath, 4));
    EXPECT_FALSE(RunLoop(reader).done);
}

// Consumes one byte per call and fails on 'X'.
class ByteReader : public core::TextFileReader {
  public:
    bool ProcessBuffer(bool& /*done*/) override {
        if (consumed() == filled())
            return true;
        if (buffer()[consumed()] == 'X')
            return false;
        // ConsumeTo takes a position in the buffer and not a byte count, hence consumed() + 1.
        ConsumeTo(consumed() + 1);
        return true;
    }
};

TEST_F(TextFileReaderTest, FailureInTheLastBufferIsNotReportedAsSuccess) {
    files.AddFile(kPath, "aX");
    ByteReader reader;
    ASSERT_TRUE(reader.Open(kPath, 16));
    bool done = false;
    // The whole file fits the buffer. The first step gets past a; X is met in the second, when no
    // more data is to come, and its false must not be lost to the end of the file.
    ASSERT_TRUE(reader.ReadStep(done));
    EXPECT_FALSE(reader.ReadStep(done));
}

}  // namespace
