#include "verify/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/file_utils.h"
#include "core/owned_file.h"
#include "tests/support/temp_drive.h"

namespace {

using testing_support::TempDrive;

// (text, line breaks) of every line of bytes, read through a block of the size.
std::vector<std::pair<std::string, uint64_t>> LinesOf(const TempDrive& drive,
                                                      const std::string& bytes, uint32_t blockSize,
                                                      uint64_t start = 0,
                                                      uint64_t end = UINT64_MAX) {
    drive.Write("F.TXT", bytes);
    core::OwnedFile file;
    EXPECT_EQ(core::FileOpenRead(drive.Dos("F.TXT"), file.Reset()), platform::FsResult::ok);
    verify::LineReader reader(blockSize);
    reader.Attach(file.get(), start, end);
    std::vector<std::pair<std::string, uint64_t>> lines;
    for (verify::Line line; reader.Next(line);)
        lines.emplace_back(std::string(line.text), line.breaks);
    EXPECT_EQ(reader.failure(), platform::FsResult::ok);
    return lines;
}

// A run counts its LFs, or without any its CRs, wherever the block splits it.
TEST(LineReaderTest, CountsLineBreakRunsAtAnySplit) {
    TempDrive drive;
    const std::string bytes = "a\r\nb\n\nc\rd\r\r\ne\r\n\r\r\nf";
    const std::vector<std::pair<std::string, uint64_t>> expected = {{"a", 1}, {"b", 2}, {"c", 1},
                                                                    {"d", 1}, {"e", 2}, {"f", 0}};
    for (uint32_t block : {1u, 2u, 3u, 5u, 64u}) {
        SCOPED_TRACE(block);
        EXPECT_EQ(LinesOf(drive, bytes, block), expected);
    }
}

TEST(LineReaderTest, ReadsARangeOnly) {
    TempDrive drive;
    const std::string bytes = "skip\r\nFrom a\r\nbody\r\nFrom b\r\n";
    const std::vector<std::pair<std::string, uint64_t>> expected = {{"From a", 1}, {"body", 1}};
    EXPECT_EQ(LinesOf(drive, bytes, 4, 6, 20), expected);
}

// A line longer than the head keeps its head, its whole length and a hash of
// the whole, which joins with a prefix as the prefixed line's hash.
TEST(LineReaderTest, LongLinesKeepAHeadAndAJoinableHash) {
    TempDrive drive;
    const std::string line(verify::kHeadLimit * 2 + 17, 'x');
    drive.Write("F.TXT", line + "\r\nnext");
    core::OwnedFile file;
    ASSERT_EQ(core::FileOpenRead(drive.Dos("F.TXT"), file.Reset()), platform::FsResult::ok);
    verify::LineReader reader(4096);
    reader.Attach(file.get(), 0);
    verify::Line read;
    ASSERT_TRUE(reader.Next(read));
    EXPECT_EQ(read.text.size(), verify::kHeadLimit);
    EXPECT_EQ(read.length, line.size());
    EXPECT_EQ(read.breaks, 1u);
    EXPECT_EQ(read.FullHash(), verify::LineHash::Of(line));
    EXPECT_EQ(verify::LineHash::Of(">").Then(read.FullHash()), verify::LineHash::Of(">" + line));
    EXPECT_NE(verify::LineHash::Of(">").Then(read.FullHash()), verify::LineHash::Of("<" + line));
    ASSERT_TRUE(reader.Next(read));
    EXPECT_EQ(read.text, "next");
}

}  // namespace
