/*
 * Tests the encoder that turns one file into a MIME part: boundary line, three header lines, an
 * empty line and base64 text in lines of 72 characters. Encode shows the order of calls:
 * BeginAttachment sets file, writer, boundary and type map, EncodeAttachmentStep is repeated until
 * done or failure, and the writer is flushed last. The output goes to a file on a temporary drive
 * and is read back, and a separate decoder checks the larger files. Faults come from an allocation
 * budget, a read-only target and a file system that fails chosen calls.
 */
#include "mailbox/attachment_encoder.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/buffers.h"
#include "core/file_utils.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "mailbox/mime_type_map.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/allocation_budget.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_drive.h"

namespace {

using mailbox::AttachmentEncoder;
using mailbox::MimeTypeMap;
using platform::FsResult;
using testing_support::FaultFileSystem;
using testing_support::FsOperation;
using testing_support::ScopedFileSystem;
using testing_support::TempDrive;

// A decoder written apart from the encoder: four characters to three bytes,
// "=" padding only at the end.
bool DecodeBase64(const std::string& text, std::string& bytes) {
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Padding makes each group four characters long, so any other length is an error. Empty text
    // passes and gives no bytes.
    if (text.size() % 4 != 0)
        return false;
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 4) {
        uint32_t value = 0;
        int padding = 0;
        for (size_t j = 0; j < 4; ++j) {
            char c = text[i + j];
            if (c == '=') {
                // Padding may stand only in the last group and not in its first two places, since
                // even a single byte needs two characters.
                if (i + 4 != text.size() || j < 2)
                    return false;
                ++padding;
                // The shift keeps the earlier digits in place. "TQ==" gives 19 and 16, and after
                // the two padding shifts the value is 0x4D0000, whose top byte is "M".
                value <<= 6;
                continue;
            }
            // A digit after padding, as in "TQ=A", is refused.
            if (padding > 0)
                return false;
            size_t digit = alphabet.find(c);
            if (digit == std::string::npos)
                return false;
            value = value << 6 | static_cast<uint32_t>(digit);
        }
        bytes += static_cast<char>(value >> 16 & 0xFF);
        // One "=" leaves two bytes in the group and two leave one, so the lower bytes are added
        // only when they carry data.
        if (padding < 2)
            bytes += static_cast<char>(value >> 8 & 0xFF);
        if (padding < 1)
            bytes += static_cast<char>(value & 0xFF);
    }
    return true;
}

// Each CR LF ends a line, so text that ends in one gives no extra entry, while "a" followed by two
// of them gives "a" and an empty line.
std::vector<std::string> SplitCrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            // The mark makes a missing line end visible: it does not fit the expected lines, and
            // its characters are not base64, so decoding fails too.
            lines.push_back(text.substr(start) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The generator's sequence is fixed by the standard, so a seed gives the same bytes in each run
// and a failure can be repeated.
std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// The part header expected for A.DOC, with the boundary that Encode passes and the type mapped in
// SetUp. It includes the empty line, so the base64 text follows directly.
const std::string kDocHeader =
    "--XYZ\r\n"
    "Content-Type: application/msword; name=\"A.DOC\";\r\n"
    "Content-transfer-encoding: base64\r\n"
    "Content-Disposition: attachment; filename=\"A.DOC\"\r\n"
    "\r\n";

class AttachmentEncoderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
        // One extension is mapped in upper case and one in lower case, because the lookup
        // distinguishes them.
        types.Map("DOC", "application/msword");
        types.Map("gif", "image/gif");
    }
    // Lifts the budget even when a fatal assertion leaves a test early; otherwise later tests
    // would run short of memory.
    void TearDown() override { testing_support::SetAllocationBudget(std::nullopt); }

    // ok and flushed are kept apart because the last bytes may still sit in the writer when the
    // final step succeeds, and a write error then shows only in the flush.
    struct Outcome {
        bool ok = false;       // every step succeeded
        bool flushed = false;  // the writer's last bytes reached the file
        int steps = 0;
        uint64_t bytesEncoded = 0;
        std::string output;
        std::optional<core::Failure> failure;  // why a step failed
    };

    // Encodes one file of the drive into OUT.TXT through a writer of
    // writerSize bytes, stepping until done or failure.
    Outcome Encode(AttachmentEncoder& encoder, const std::string& dosPath,
                   uint32_t writerSize = 1024, bool readOnlyTarget = false) {
        Outcome outcome;
        // Clears the text of an earlier run and makes sure the file exists for the read-only case.
        drive.Write("OUT.TXT", "");
        platform::FileHandle target = platform::kNoFile;
        // A handle opened for reading refuses writes, so readOnlyTarget makes the first write from
        // the buffer fail. How soon that happens depends on writerSize.
        EXPECT_EQ(readOnlyTarget ? core::FileOpenRead(drive.Dos("OUT.TXT"), target)
                                 : core::FileCreate(drive.Dos("OUT.TXT"), target),
                  platform::FsResult::ok);
        std::vector<char> buffer(writerSize);
        core::TextFileWriter writer;
        writer.Init(target, buffer.data(), writerSize);
        // The OwnedFile is empty, so the encoder has to open dosPath itself.
        encoder.BeginAttachment(dosPath, core::OwnedFile(), writer, "XYZ", types);
        bool done = false;
        outcome.ok = true;
        // The limit ends a run in which the encoder reports neither done nor failure.
        while (!done && outcome.ok && outcome.steps < 100000) {
            outcome.ok = encoder.EncodeAttachmentStep(done);
            // Taken after each step, the failing one included, and added up: a call gives only the
            // bytes encoded since the call before.
            outcome.bytesEncoded += encoder.TakeBytesEncoded();
            ++outcome.steps;
        }
        if (!outcome.ok)
            outcome.failure = encoder.failure();
        // Flushed only after success, so after a failure the file holds just what the writer had
        // already passed on.
        outcome.flushed = outcome.ok && writer.Flush();
        core::FileClose(target);
        outcome.output = drive.Read("OUT.TXT");
        return outcome;
    }

    Outcome EncodeFile(const std::string& name, const std::string& bytes) {
        drive.Write("ATTACH/" + name, bytes);
        AttachmentEncoder encoder;
        return Encode(encoder, drive.Dos("ATTACH\\" + name));
    }

    TempDrive drive;
    MimeTypeMap types;
};

TEST_F(AttachmentEncoderTest, WritesThePartHeaderAndTheBase64Lines) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string body;  // expected text after the part header
    };
    // 54 bytes are 18 groups of three and fill one line of 72 characters. The text then still ends
    // in a line of its own, so 54 zero bytes give 72 times "A" and an empty line. A 55th byte 0xff
    // splits into the digits 63 and 48, which makes "/w==".
    const std::vector<Case> cases = {
        {"empty file: one empty line", "", "\r\n"},
        {"1 byte", "M", "TQ==\r\n"},
        {"2 bytes", "Ma", "TWE=\r\n"},
        {"3 bytes", "Man", "TWFu\r\n"},
        {"54 bytes: a full line, then an empty line", std::string(54, '\0'),
         std::string(72, 'A') + "\r\n\r\n"},
        {"55 bytes", std::string(54, '\0') + "\xff", std::string(72, 'A') + "\r\n/w==\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome = EncodeFile("A.DOC", c.bytes);
        ASSERT_TRUE(outcome.ok);
        ASSERT_TRUE(outcome.flushed);
        EXPECT_EQ(outcome.output, kDocHeader + c.body);
        // The count is of file bytes, not of base64 characters.
        EXPECT_EQ(outcome.bytesEncoded, c.bytes.size());
    }
}

// Files around the 54-byte line and the 8192-byte buffer, checked line by
// line and against the decoder.
TEST_F(AttachmentEncoderTest, EncodesLargerFilesInFullLinesThatDecodeToTheFile) {
    // 107 bytes end in a full line that holds the padding; 108 in an empty line.
    const std::vector<size_t> sizes = {107, 108, 8191, 8192, 8193, 3 * 8192 + 55, 100000};
    for (size_t size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        // The size serves as seed, so each size has its own repeatable content.
        std::string bytes = RandomBytes(size, static_cast<unsigned>(size));
        Outcome outcome = EncodeFile("A.DOC", bytes);
        ASSERT_TRUE(outcome.ok);
        ASSERT_TRUE(outcome.flushed);
        ASSERT_EQ(outcome.output.substr(0, kDocHeader.size()), kDocHeader);
        std::vector<std::string> lines = SplitCrLfLines(outcome.output.substr(kDocHeader.size()));
        ASSERT_FALSE(lines.empty());
        std::string joined;
        for (size_t i = 0; i < lines.size(); ++i) {
            // A short line in the middle would still decode once the lines are joined, so the
            // length is checked here; only the last line may be shorter.
            if (i + 1 < lines.size()) {
                ASSERT_EQ(lines[i].size(), 72u) << "line " << i;
            } else {
                ASSERT_LE(lines[i].size(), 72u) << "last line";
            }
            joined += lines[i];
        }
        std::string decoded;
        ASSERT_TRUE(DecodeBase64(joined, decoded));
        EXPECT_EQ(decoded, bytes);
        EXPECT_EQ(outcome.bytesEncoded, size);
        // The open step, one step per buffer at least, and the close step.
        EXPECT_GE(outcome.steps,
                  static_cast<int>(2 + (size + core::kLargeBlockSize - 1) / core::kLargeBlockSize));
    }
}

TEST_F(AttachmentEncoderTest, TakesTheTypeFromTheMapOrFallsBackToOctetStream) {
    struct Case {
        const char* name;
        std::string file;
        std::string typeLine;
    };
    // The extension is what follows the last dot of the bare name. A.gif.DOC therefore counts as
    // DOC, and the dot in SUB.gif is not considered for PLAIN.
    const std::vector<Case> cases = {
        {"mapped", "PIC.gif", "Content-Type: image/gif; name=\"PIC.gif\";"},
        {"mapped extension compared exactly", "PIC.GIF",
         "Content-Type: application/octet-stream; name=\"PIC.GIF\";"},
        {"no dot, after a mapped one", "README",
         "Content-Type: application/octet-stream; name=\"README\";"},
        {"last dot counts", "A.gif.DOC", "Content-Type: application/msword; name=\"A.gif.DOC\";"},
        {"dot in the directory only", "SUB.gif\\PLAIN",
         "Content-Type: application/octet-stream; name=\"PLAIN\";"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome = EncodeFile(c.file, "abc");
        ASSERT_TRUE(outcome.ok);
        std::vector<std::string> lines = SplitCrLfLines(outcome.output);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[1], c.typeLine);
    }
}

// The name parameters hold the file's bare name as a quoted string; with
// 8-bit names encoded, such a name goes out in the form of RFC 2231.
TEST_F(AttachmentEncoderTest, NameParametersAreQuotedStrings) {
    struct Case {
        const char* name;
        std::string file;
        bool encode8Bit;
        std::string typeParameter;
        std::string filenameParameter;
    };
    // The byte E9 is read as Windows-1252 and becomes C3 A9 in UTF-8, written %C3%A9, and a blank
    // becomes %20. A name that is already UTF-8 keeps its bytes, so both spellings end alike.
    // Names of 7-bit characters stay quoted even with encoding on, with a backslash before an
    // inner quote.
    const std::vector<Case> cases = {
        {"plain", "a.txt", false, "name=\"a.txt\";", "filename=\"a.txt\""},
        {"double quote", "say \"hi\".txt", false, "name=\"say \\\"hi\\\".txt\";",
         "filename=\"say \\\"hi\\\".txt\""},
        {"8-bit kept raw", "caf\xE9.txt", false, "name=\"caf\xE9.txt\";",
         "filename=\"caf\xE9.txt\""},
        {"8-bit Windows-1252 encoded", "caf\xE9 1.txt", true, "name*=utf-8''caf%C3%A9%201.txt;",
         "filename*=utf-8''caf%C3%A9%201.txt"},
        {"8-bit UTF-8 encoded", "caf\xC3\xA9.txt", true, "name*=utf-8''caf%C3%A9.txt;",
         "filename*=utf-8''caf%C3%A9.txt"},
        {"7-bit stays quoted when encoding", "say \"hi\".txt", true, "name=\"say \\\"hi\\\".txt\";",
         "filename=\"say \\\"hi\\\".txt\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drive.Write("ATTACH/" + c.file, "abc");
        AttachmentEncoder encoder;
        // Set before encoding begins, since the header with both name parameters is written in the
        // first step.
        encoder.EncodeEightBitNames(c.encode8Bit);
        Outcome outcome = Encode(encoder, drive.Dos("ATTACH\\" + c.file));
        ASSERT_TRUE(outcome.ok);
        std::vector<std::string> lines = SplitCrLfLines(outcome.output);
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[1], "Content-Type: application/octet-stream; " + c.typeParameter);
        EXPECT_EQ(lines[3], "Content-Disposition: attachment; " + c.filenameParameter);
    }
}

TEST_F(AttachmentEncoderTest, OneEncoderServesSeveralFilesWithOneBuffer) {
    // The first file has content and so needs the buffer; the second is empty but still passes
    // through all steps.
    drive.Write("A.DOC", "first");
    drive.Write("B.gif", "");
    AttachmentEncoder encoder;
    Outcome first = Encode(encoder, drive.Dos("A.DOC"));
    ASSERT_TRUE(first.ok);
    // The buffer stays from the first file: no new allocation is needed.
    testing_support::SetAllocationBudget(0);
    // With a budget of 0 another buffer could not be had, so success here shows that the encoder
    // kept the first one.
    Outcome second = Encode(encoder, drive.Dos("B.gif"));
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(second.output,
              "--XYZ\r\nContent-Type: image/gif; name=\"B.gif\";\r\n"
              "Content-transfer-encoding: base64\r\n"
              "Content-Disposition: attachment; filename=\"B.gif\"\r\n\r\n\r\n");
}

TEST_F(AttachmentEncoderTest, ReportsEachFailureOnceAndStops) {
    // Large enough for the base64 text to overflow the small writers used below.
    drive.Write("A.DOC", RandomBytes(20000, 7));

    {
        SCOPED_TRACE("missing file: kUnableToOpenFile");
        AttachmentEncoder encoder;
        Outcome outcome = Encode(encoder, drive.Dos("GONE.DOC"));
        EXPECT_FALSE(outcome.ok);
        // The file is opened before the header is written, so a missing one leaves no half part in
        // the output.
        EXPECT_EQ(outcome.output, "");
        EXPECT_EQ(outcome.failure, (core::Failure{core::TextId::kUnableToOpenFile,
                                                  drive.Dos("GONE.DOC"), FsResult::notFound}));
    }
    {
        SCOPED_TRACE("no memory for the buffer: kNoMemory");
        // 100 bytes are too few for the encoder's buffer. The budget is lifted right after the
        // run, before the results are compared.
        testing_support::SetAllocationBudget(100);
        AttachmentEncoder encoder;
        Outcome outcome = Encode(encoder, drive.Dos("A.DOC"));
        testing_support::SetAllocationBudget(std::nullopt);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.failure, (core::Failure{core::TextId::kNoMemory, ""}));
    }
    {
        SCOPED_TRACE("part header cannot be written: kDiskWriteError");
        AttachmentEncoder encoder;
        // The header is longer than 16 bytes, so the writer has to pass text to the read-only
        // target during the first step.
        Outcome outcome = Encode(encoder, drive.Dos("A.DOC"), 16, true);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.steps, 1);
        EXPECT_EQ(outcome.failure, (core::Failure{core::TextId::kDiskWriteError, ""}));
    }
    {
        SCOPED_TRACE("body cannot be written: kAttachmentDiskError");
        AttachmentEncoder encoder;
        // The header of 144 bytes fits into 512, so the first step succeeds. The base64 text then
        // fills the writer, and the second step fails with the attachment's path in the failure.
        Outcome outcome = Encode(encoder, drive.Dos("A.DOC"), 512, true);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.steps, 2);
        EXPECT_EQ(outcome.failure,
                  (core::Failure{core::TextId::kAttachmentDiskError, drive.Dos("A.DOC")}));
    }
}

TEST_F(AttachmentEncoderTest, AReadErrorMidFileIsADiskError) {
    // More than one block, so a second read is needed, and that is the one made to fail.
    drive.Write("A.DOC", RandomBytes(core::kLargeBlockSize + 20000, 3));
    FaultFileSystem files(platform::HostFiles());
    ScopedFileSystem installed(files);
    files.FailCall(FsOperation::read, 2, platform::FsResult::ioError);
    AttachmentEncoder encoder;
    Outcome outcome = Encode(encoder, drive.Dos("A.DOC"));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.failure,
              (core::Failure{core::TextId::kAttachmentDiskError, drive.Dos("A.DOC")}));
    // the whole groups of the first buffer
    EXPECT_EQ(outcome.bytesEncoded, core::kLargeBlockSize / 3 * 3);
}

// Every call of the encoder's file handling fails in turn: each run ends in
// the right part or in a failure, and the attachment file is closed.
TEST_F(AttachmentEncoderTest, AFaultInAnyFileCallEndsCleanly) {
    const std::string bytes = RandomBytes(3 * 8192 + 100, 11);
    drive.Write("A.DOC", bytes);
    std::string expected;
    {
        AttachmentEncoder encoder;
        // The reference comes from a run without faults and with the same writer size as the runs
        // below.
        expected = Encode(encoder, drive.Dos("A.DOC"), 256).output;
    }
    const std::vector<std::pair<FsOperation, platform::FsResult>> faults = {
        {FsOperation::open, platform::FsResult::accessDenied},
        {FsOperation::read, platform::FsResult::ioError},
        {FsOperation::atEnd, platform::FsResult::ioError},
        {FsOperation::write, platform::FsResult::diskFull},
        {FsOperation::close, platform::FsResult::ioError},
    };
    for (const auto& [operation, result] : faults) {
        // The fault moves to the next call in each round: first call 1 fails, then call 2, and so
        // on, until the run makes fewer than n such calls.
        for (size_t n = 1;; ++n) {
            SCOPED_TRACE("operation " + std::to_string(static_cast<int>(operation)) + ", call " +
                         std::to_string(n));
            // A new object for each round, so its call counts start from zero.
            FaultFileSystem files(platform::HostFiles());
            Outcome outcome;
            {
                ScopedFileSystem installed(files);
                files.FailCall(operation, n, result);
                AttachmentEncoder encoder;
                outcome = Encode(encoder, drive.Dos("A.DOC"), 256);
            }
            // The target (created or opened by the test) and the attachment.
            size_t handles = files.Calls(FsOperation::open) + files.Calls(FsOperation::create);
            // An open that failed gave no handle, so no close is due for it.
            if (operation == FsOperation::open)
                handles -= files.FaultsFired();
            // Equal counts show that no handle stays open and none is closed twice. A close made
            // to fail is still counted as a call.
            EXPECT_EQ(files.Calls(FsOperation::close), handles);
            // A fault need not fail the run, but a run that reports success must have written the
            // complete text.
            if (outcome.ok && outcome.flushed) {
                EXPECT_EQ(outcome.output, expected);
            }
            // Call n was never made, so all calls of this operation have had their turn. This last
            // run was undisturbed and must succeed.
            if (files.FaultsFired() == 0) {
                EXPECT_TRUE(outcome.ok && outcome.flushed);
                break;
            }
        }
    }
}

}  // namespace
