/*
 * Exercises a buffered text writer against an in-memory file system behind a fault injector, so
 * that a test can tell bytes that reached the file from bytes still pending. The fixture creates
 * the file before each test and closes it afterwards; the test then calls Init to tie the writer
 * to that handle and a buffer of chosen size. Small capacities make the moment of each write
 * predictable. The tests cover filling, flushing, failed writes, a full disk, discarding and a
 * missing buffer.
 */
#include "core/text_file_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_utils.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/memory_file_system.h"

namespace {

using testing_support::FaultFileSystem;
using testing_support::FsOperation;
using testing_support::MemoryFileSystem;
using testing_support::ScopedFileSystem;

constexpr char kPath[] = "C:\\OUT\\FILE.TXT";

class TextFileWriterTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(core::FileCreate(kPath, handle), platform::FsResult::ok); }
    void TearDown() override { core::FileClose(handle); }

    void Init(uint32_t capacity) {
        // The buffer gets its full size before data() is taken: the writer holds a raw pointer, so
        // resizing the vector later without another Init could leave it dangling.
        buffer.assign(capacity, '\0');
        writer.Init(handle, buffer.data(), capacity);
    }
    std::string Written() const { return files.Contents(kPath).value_or("<missing>"); }

    MemoryFileSystem files;
    // Declaration order matters: faults wraps files and installed puts faults in place, so both
    // are ready before SetUp creates the file.
    FaultFileSystem faults{files};
    ScopedFileSystem installed{faults};
    platform::FileHandle handle = platform::kNoFile;
    std::vector<char> buffer;
    core::TextFileWriter writer;
};

TEST_F(TextFileWriterTest, TextLongerThanTheBufferIsWrittenAsItFills) {
    Init(16);
    const std::string text = "The quick brown fox jumps over the lazy dog, twice over.";
    ASSERT_TRUE(writer.Write(text.c_str()));
    // The 56 characters fill the buffer three times, giving 3 writes and 48 bytes in the file; the
    // last 8 wait for Flush.
    EXPECT_EQ(faults.Calls(FsOperation::write), text.size() / 16);
    EXPECT_EQ(Written(), text.substr(0, text.size() / 16 * 16));
    ASSERT_TRUE(writer.Flush());
    EXPECT_EQ(Written(), text);
    EXPECT_EQ(writer.Pending(), 0u);
}

TEST_F(TextFileWriterTest, TerminatorAddsOneNulByte) {
    Init(16);
    ASSERT_TRUE(writer.Write("abc", true));
    ASSERT_TRUE(writer.Write("de"));
    ASSERT_TRUE(writer.Flush());
    // The length is given because a plain C string would end at the embedded NUL.
    EXPECT_EQ(Written(), std::string("abc\0de", 6));
}

// Bytes that exactly fill the buffer wait for the next write or Flush.
TEST_F(TextFileWriterTest, ByteRangesAcrossBufferBoundaries) {
    Init(8);
    ASSERT_TRUE(writer.WriteBytes("12345678"));
    EXPECT_EQ(writer.Pending(), 8u);
    EXPECT_EQ(faults.Calls(FsOperation::write), 0u);
    ASSERT_TRUE(writer.WriteBytes(std::string_view("9\0abcdefghijklmnopq", 19)));
    ASSERT_TRUE(writer.WriteBytes(""));
    ASSERT_TRUE(writer.Flush());
    EXPECT_EQ(Written(), std::string("123456789\0abcdefghijklmnopq", 27));
}

TEST_F(TextFileWriterTest, FailedWriteKeepsTheBytesPending) {
    Init(8);
    faults.FailCall(FsOperation::write, 1, platform::FsResult::diskFull);
    // The ninth character needs room, and the write that should make it fails. The 8 collected
    // bytes stay for a retry, while "89" is never taken in.
    EXPECT_FALSE(writer.Write("0123456789"));
    EXPECT_EQ(writer.Pending(), 8u);
    EXPECT_EQ(Written(), "");
    ASSERT_TRUE(writer.Flush());
    EXPECT_EQ(Written(), "01234567");

    // The last argument makes the fault persist: both flushes fail, until ClearFaults.
    faults.FailCall(FsOperation::write, 1, platform::FsResult::ioError, true);
    ASSERT_TRUE(writer.WriteBytes("abc"));
    EXPECT_FALSE(writer.Flush());
    EXPECT_FALSE(writer.Flush());
    EXPECT_EQ(writer.Pending(), 3u);
    faults.ClearFaults();
    ASSERT_TRUE(writer.Flush());
    EXPECT_EQ(Written(), "01234567abc");
}

TEST_F(TextFileWriterTest, FullDiskReachesTheOwner) {
    files.SetCapacity(10);
    Init(4);
    EXPECT_FALSE(writer.Write("0123456789ABC"));
    // Two chunks of 4 fit into 10 bytes; the third would need 12 and fails whole.
    EXPECT_EQ(Written(), "01234567");
    EXPECT_EQ(writer.Pending(), 4u);
}

TEST_F(TextFileWriterTest, ResetDiscardsTheCollectedBytes) {
    Init(16);
    ASSERT_TRUE(writer.Write("dropped"));
    writer.Reset();
    ASSERT_TRUE(writer.Write("kept"));
    ASSERT_TRUE(writer.Flush());
    EXPECT_EQ(Written(), "kept");
}

TEST_F(TextFileWriterTest, WriterWithoutABufferFails) {
    writer.Init(handle, nullptr, 0);
    EXPECT_FALSE(writer.Write("x"));
    // Empty text needs no room, so it succeeds even without a buffer.
    EXPECT_TRUE(writer.Write(""));
    EXPECT_TRUE(writer.Flush());
}

}  // namespace
