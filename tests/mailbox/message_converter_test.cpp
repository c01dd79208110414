/*
 * Runs mailbox text through MessageConverter and compares the output with expected text, or with
 * the output at another buffer size, so that the place where a read cuts the input cannot change
 * the result. Tests call Convert or ConvertTable, which write the input to the temporary drive and
 * pass on to ConvertSource; that opens the source, steps the converter to its end and returns the
 * output file. When the converter pauses for attachments, WriteParts answers in place of the real
 * run. SetUp has to load the program texts before the conversion cases are built, because some
 * inputs contain one of those texts.
 */
#include "mailbox/message_converter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_utils.h"
#include "core/resources.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/temp_drive.h"

namespace {

using mailbox::MessageConverter;
using mailbox::MimeMode;
using testing_support::TempDrive;
using namespace std::string_literals;

// Takes each input of ConversionCases in one piece. The long-line test goes far beyond it: its
// body of 2,000,000 bytes fills more than 120 such buffers.
constexpr uint32_t kLargestBuffer = 16384;
// Room for every message of a test in one read straight into the buffer.
constexpr uint32_t kWholeMailboxBuffer = 1u << 17;

// The preamble of a rebuilt message with boundary b.
std::string Preamble(const std::string& b) {
    // Follows the empty line that ends the message header. It ends with an empty line itself, so a
    // case appends the body text directly behind it.
    return "This is a multi-part message in MIME format.\r\n--" + b +
           "\r\nContent-Type: text/plain; charset=\"us-ascii\"\r\n"
           "Content-Transfer-Encoding: 7bit\r\n\r\n";
}

// One drive serves all conversions of a test, so IN.MBX, IN.toc and OUT are reused from one
// conversion to the next, and lastMessages holds the count of the latest one only.
class MessageConverterTest : public ::testing::Test {
  protected:
    // A failed ASSERT here keeps the test body from running, which matters because ConversionCases
    // reads core::Texts() right away.
    void SetUp() override {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
        // The one attachment that exists. The cases name it as C:\ATT\A.DOC and expect the found
        // wording; NONE.DOC is not created, and FOLDER is a directory, so both get the NOT Found
        // wording.
        drive.Write("ATT/A.DOC", "attachment");
        drive.MakeDirectory("ATT/FOLDER");
    }

    // Converts input with read and write buffers of capacity bytes and lines
    // judged within lineLimit bytes (0: the capacity), standing in for the
    // run at each handover: every queued file becomes a line "[part path]",
    // then the closing boundary.
    std::string Convert(const std::string& input, uint32_t capacity, uint32_t lineLimit = 0) {
        // The empty block makes ConvertSource pass neither a table buffer nor a block for reading
        // ahead, so messages are split by their separator lines.
        drive.Write("IN.MBX", input);
        return ConvertSource(input.size(), capacity, lineLimit, {});
    }

    // Converts the messages through a table of contents that lists them, in
    // order, each flagged as having attachments or not; the source reads
    // ahead through a block of aheadBlock bytes (0: none).
    std::string ConvertTable(const std::vector<std::pair<std::string, bool>>& messages,
                             uint32_t capacity, uint32_t aheadBlock) {
        // Builds the mailbox and its table side by side: 104 zero bytes, then one entry of 218
        // bytes for each message. Offsets and lengths come from the strings themselves, so the
        // table always agrees with the file.
        std::string mailbox;
        std::string toc(104, '\0');
        for (const auto& [message, flagged] : messages) {
            std::string entry(218, '\0');
            // Offset in bytes 0 to 3 and length in bytes 4 to 7, lowest byte first: an offset of
            // 300 (0x12C) becomes 2C 01 00 00. The offset is the mailbox size before this message
            // is appended; appending first would make the entry point at the message's end.
            for (int i = 0; i < 4; ++i) {
                entry[i] = static_cast<char>(mailbox.size() >> (8 * i) & 0xFF);
                entry[4 + i] = static_cast<char>(message.size() >> (8 * i) & 0xFF);
            }
            // The top bit of byte 15 is the attachment flag.
            entry[15] = flagged ? '\x80' : '\0';
            toc += entry;
            mailbox += message;
        }
        drive.Write("IN.MBX", mailbox);
        drive.Write("IN.toc", toc);
        // With aheadBlock 0 the vector is empty and ConvertSource withholds the table buffer as
        // well, although IN.toc lies on the drive. The messages must still be divided by the
        // table.
        std::vector<char> ahead(aheadBlock);
        const std::string converted = ConvertSource(mailbox.size(), capacity, 0, ahead);
        // Empties the table, so that a later Convert on the same drive is not read through entries
        // that belong to this mailbox.
        drive.Write("IN.toc", "");
        return converted;
    }

    // Shared by both ways of converting. It checks and opens the source, steps the converter until
    // it reports the end, finishes a rebuilt message that is still open, flushes, and returns what
    // reached OUT. inputSize serves only to limit the number of steps.
    std::string ConvertSource(size_t inputSize, uint32_t capacity, uint32_t lineLimit,
                              std::vector<char> ahead) {
        mailbox::MailboxSource source;
        // Room for four entries, 872 bytes. A table of 500 messages therefore cannot be held at
        // once and has to be read in portions.
        std::vector<char> table(ahead.empty() ? 0 : 218 * 4);
        source.Start(drive.Dos("IN.MBX"), table.empty() ? nullptr : table.data(),
                     static_cast<uint32_t>(table.size()), ahead.empty() ? nullptr : ahead.data(),
                     static_cast<uint32_t>(ahead.size()));
        // The check is done in steps and has to report its end before the source is opened.
        bool checked = false;
        while (!checked)
            source.CheckStep(checked);
        EXPECT_TRUE(source.Open());
        platform::FileHandle target = platform::kNoFile;
        EXPECT_EQ(core::FileCreate(drive.Dos("OUT"), target), platform::FsResult::ok);
        // The converter works directly in these two buffers, so they have to live until
        // StopConversion.
        std::vector<char> readBuffer(capacity), writeBuffer(capacity);
        MessageConverter converter;
        // A limit of 0 is replaced by the capacity, so that by default the buffer size also
        // decides which lines count as too long.
        converter.StartConversion(source, readBuffer.data(), capacity,
                                  lineLimit == 0 ? capacity : lineLimit, target, writeBuffer.data(),
                                  capacity);
        bool done = false;
        // Stops a converter that makes no progress: an input of 100 bytes may take 1010 steps, an
        // empty one 10. Running out of steps leaves done false, and the check after the loop fails
        // instead of the test hanging.
        for (size_t steps = 0; !done && steps < 10 * inputSize + 10; ++steps) {
            // ASSERT cannot be used in a function that returns a string, so the failure is
            // recorded by hand and the loop left. The files are still closed, and the partial
            // output is returned.
            if (!converter.ReadStep(done)) {
                ADD_FAILURE() << "ReadStep failed";
                break;
            }
            // Has to be answered before the next step: the parts and the closing boundary belong
            // in front of the next message's separator.
            if (converter.HandoverPending())
                WriteParts(converter);
            // Normally the next separator ends a rebuilt message, but the last message has none
            // behind it. If its preamble was written it must be finished here, otherwise "--XYZ--"
            // would be missing. Files still queued at that point lead to one more handover.
            if (done && converter.attachments().mimeMode() == MimeMode::preambleWritten) {
                bool handover = false;
                EXPECT_TRUE(converter.FinishMessage(handover));
                if (handover)
                    WriteParts(converter);
            }
        }
        EXPECT_TRUE(done);
        // Moves what is left in writeBuffer to the file. Without it the text read back from OUT
        // could lack its end.
        EXPECT_TRUE(converter.writer().Flush());
        lastMessages = converter.messagesBegun();
        converter.StopConversion();
        source.Close();
        core::FileClose(target);
        return drive.Read("OUT");
    }

    // Plays the run's part at a handover: it drains the queue, empties it and only then ends the
    // message, which writes the closing boundary. It returns void because the ASSERT macros need
    // that.
    static void WriteParts(MessageConverter& converter) {
        std::string path;
        core::OwnedFile file;
        platform::EntryStatus status;
        // The opened file and its status are ignored. Only the path goes into the output, enough
        // to show which files were queued, in which order and at which place.
        while (converter.attachments().NextQueuedFile(path, file, status)) {
            ASSERT_TRUE(converter.writer().WriteBytes("[part " + path + "]\r\n"));
        }
        converter.attachments().EmptyQueue();
        // Starts as true so that the check below passes only if EndMessage clears it: with the
        // queue emptied, no second handover may be asked for.
        bool handover = true;
        ASSERT_TRUE(converter.attachments().EndMessage(handover));
        EXPECT_FALSE(handover);
    }

    TempDrive drive;
    uint32_t lastMessages = 0;  // separators the last conversion wrote
};

// Input and expected text are std::string, so a case can hold NUL bytes, given by a literal with
// the s suffix.
struct ConversionCase {
    const char* name;
    std::string input;
    std::string expected;
    uint32_t minBuffer;  // the longest line, with what decides its kind, fits
};

// A body of many 64-byte blocks: runs of plain lines, empty lines among
// them, lines whose first byte could begin a special line, and now and then
// a line that needs the rules or a line break that is not CR LF, each at
// several distances from the start.
ConversionCase LongPlainRunsCase() {
    // Each pair is a piece of input and what becomes of it. LF, CR and LF CR each count as one
    // line break and come out as CR LF.
    const std::pair<std::string, std::string> pieces[] = {
        {"a plain line of text\r\n", "a plain line of text\r\n"},
        {"\r\n", "\r\n"},
        {"Fine and Fair\r\n", "Fine and Fair\r\n"},
        {"After all\r\n\r\n\r\n", "After all\r\n\r\n\r\n"},
        {"another plain one, a little longer than the first\r\n",
         "another plain one, a little longer than the first\r\n"},
        {"From the start\r\n", ">From the start\r\n"},
        {"lone lf\n", "lone lf\r\n"},
        {"x\r\n", "x\r\n"},
        {"lone cr\r", "lone cr\r\n"},
        {"Attachment converted: C:\\ATT\\A.DOC\r\n",
         "Original Eudora Attachment File: C:\\ATT\\A.DOC\r\n"},
        {"lf cr\n\r", "lf cr\r\n"},
    };
    std::string input = "From a Jan 5 09:03 1998\r\nS: 1\r\n\r\n";
    std::string expected = "From a Jan  5 09:03:00 1998\r\nS: 1\r\n\r\n";
    for (size_t i = 0; i < 90; ++i) {
        // Every third piece is the plain line; the others step through the list by 7, which
        // reaches all 11 pieces because 7 and 11 have no common factor. For i = 1, 2 and 4 the
        // indexes are 7, 3 and 6. A piece ending in a lone CR is followed by piece 0 or 4, neither
        // of which starts with a line break that could join with it.
        const auto& [in, out] = pieces[i % 3 == 0 ? 0 : (i * 7) % std::size(pieces)];
        input += in;
        expected += out;
    }
    // The closing "end" has no line break, and none may be added.
    return {"long runs of plain lines", input + "end", expected + "end", 64};
}

// A function rather than a constant, because the texts it needs are loaded only in SetUp. The
// cases also fix the rules for separators: a "From " line counts as one only if its date can be
// read and a header line follows, so it is escaped with ">" before an empty line or at the end of
// the input. Accepted ones get a day padded to two columns, seconds and a full year: "Feb 2
// 10:00:00 99" becomes "Feb  2 10:00:00 1999".
std::vector<ConversionCase> ConversionCases() {
    const std::string key = core::Texts().attachmentKey;
    // Line breaks are grouped, not converted byte by byte. CR CR in front of text is two breaks,
    // as in "Subject: x\r\rbody", but CR CR LF is one, and so is CR LF CR. A group cut by the end
    // of a read must give the same result, which is why these cases run at so many buffer sizes.
    return {
        {"line ends become CR LF",
         "From a Jan 5 09:03 1998\nSubject: x\n\nbody\n\n\nend\r\n\r\n\r\nCR\r\n\rLF\n",
         "From a Jan  5 09:03:00 1998\r\nSubject: x\r\n\r\nbody\r\n\r\n\r\nend\r\n\r\n\r\nCR\r\n"
         "LF\r\n",
         32},
        {"CR-only line ends", "From a Jan 5 09:03 1998\rSubject: x\r\rbody\r",
         "From a Jan  5 09:03:00 1998\r\nSubject: x\r\n\r\nbody\r\n", 32},
        {"From lines escaped",
         "From a Jan 5 09:03 1998\r\nFrom: joe\r\n\r\nFrom here we go\r\nfrom the top\r\n"
         "From b Jan 5 09:03 1998\r\n\r\nx\r\n",
         "From a Jan  5 09:03:00 1998\r\nFrom: joe\r\n\r\n>From here we go\r\n>from the top\r\n"
         ">From b Jan 5 09:03 1998\r\n\r\nx\r\n",
         32},
        {"separators normalised",
         "From a Jan 5 09:03 1998\r\nS: 1\r\n\r\nb1\r\nFrom b Mon Feb 2 10:00:00 99\r\n"
         "S: 2\r\n\r\nb2\r\n",
         "From a Jan  5 09:03:00 1998\r\nS: 1\r\n\r\nb1\r\nFrom b Mon Feb  2 10:00:00 1999\r\n"
         "S: 2\r\n\r\nb2\r\n",
         40},
        {"text before the first separator is no header",
         "Content-Type: multipart/mixed; boundary=X\r\n\r\nFrom a Jan 5 09:03 1998\r\nS: 1\r\n",
         "Content-Type: multipart/mixed; boundary=X\r\n\r\nFrom a Jan  5 09:03:00 1998\r\nS: 1\r\n",
         48},
        {"attachment-key line dropped",
         "x\r\n" + key + "\r\n\r\nFrom a Jan 5 09:03 1998\r\nS: 1\r\n",
         "x\r\nFrom a Jan  5 09:03:00 1998\r\nS: 1\r\n", 96},
        {"final line without a break", "From a Jan 5 09:03 1998\r\nS: 1\r\n\r\nlast",
         "From a Jan  5 09:03:00 1998\r\nS: 1\r\n\r\nlast", 32},
        {"final From line escaped", "text\r\nFrom a Jan 5 09:03 1998",
         "text\r\n>From a Jan 5 09:03 1998", 32},
        {"separator followed by its break only", "x\r\nFrom a Jan 5 09:03 1998\r\n",
         "x\r\n>From a Jan 5 09:03 1998\r\n", 32},
        {"folded header analysed whole, inner break kept",
         "From a Jan 5 09:03 1998\nContent-Type: multipart/mixed;\n\tboundary=XYZ\n\nbody\n",
         "From a Jan  5 09:03:00 1998\r\nContent-Type: multipart/mixed;\n\tboundary=XYZ\r\n\r\n" +
             Preamble("XYZ") + "body\r\n--XYZ--\r\n",
         64},
        {"rebuilt message with a found and a missing attachment",
         "From a Jan 5 09:03 1998\r\nContent-Type: multipart/mixed; boundary=\"XYZ\"\r\n\r\n"
         "hi\r\nAttachment Converted: C:\\ATT\\A.DOC\r\n"
         "Attachment converted: C:\\ATT\\NONE.DOC\r\n"
         "From b Jan 6 09:03 1998\r\nS: 2\r\n\r\nAttachment converted: C:\\ATT\\A.DOC\r\n",
         "From a Jan  5 09:03:00 1998\r\nContent-Type: multipart/mixed; boundary=\"XYZ\"\r\n\r\n" +
             Preamble("XYZ") +
             "hi\r\nOriginal Eudora Attachment File: C:\\ATT\\A.DOC\r\n"
             "Original Eudora Attachment File NOT Found: C:\\ATT\\NONE.DOC\r\n"
             "[part C:\\ATT\\A.DOC]\r\n--XYZ--\r\n"
             "From b Jan  6 09:03:00 1998\r\nS: 2\r\n\r\n"
             "Original Eudora Attachment File: C:\\ATT\\A.DOC\r\n",
         64},
        {"two rebuilt messages with attachments",
         "From a Jan 5 09:03 1998\r\nContent-Type: multipart/mixed; boundary=A1\r\n\r\n"
         "Attachment converted: C:\\ATT\\A.DOC\r\n"
         "From b Jan 6 09:03 1998\r\nContent-Type: multipart/mixed; boundary=B2\r\n\r\n"
         "Attachment converted: C:\\ATT\\A.DOC\r\nFrom c Jan 7 09:03 1998\r\nS: 3\r\n\r\nend\r\n",
         "From a Jan  5 09:03:00 1998\r\nContent-Type: multipart/mixed; boundary=A1\r\n\r\n" +
             Preamble("A1") +
             "Original Eudora Attachment File: C:\\ATT\\A.DOC\r\n[part C:\\ATT\\A.DOC]\r\n"
             "--A1--\r\n"
             "From b Jan  6 09:03:00 1998\r\nContent-Type: multipart/mixed; boundary=B2\r\n\r\n" +
             Preamble("B2") +
             "Original Eudora Attachment File: C:\\ATT\\A.DOC\r\n[part C:\\ATT\\A.DOC]\r\n"
             "--B2--\r\nFrom c Jan  7 09:03:00 1998\r\nS: 3\r\n\r\nend\r\n",
         64},
        {"rebuilt message ending without a line break",
         "From a Jan 5 09:03 1998\r\nContent-Type: multipart/mixed; boundary=XYZ\r\n\r\n"
         "Attachment converted: C:\\ATT\\A.DOC",
         "From a Jan  5 09:03:00 1998\r\nContent-Type: multipart/mixed; boundary=XYZ\r\n\r\n" +
             Preamble("XYZ") +
             "Original Eudora Attachment File: C:\\ATT\\A.DOC\r\n[part C:\\ATT\\A.DOC]\r\n"
             "--XYZ--\r\n",
         64},
        {"plain text type: notes, no rebuild",
         "From a Jan 5 09:03 1998\r\nContent-Type: text/plain\r\n\r\n"
         "Attachment converted: C:\\ATT\\A.DOC\r\n",
         "From a Jan  5 09:03:00 1998\r\nContent-Type: text/plain\r\n\r\n"
         "Original Eudora Attachment File: C:\\ATT\\A.DOC\r\n",
         48},
        {"directories are not attached",
         "From a Jan 5 09:03 1998\r\nS: 1\r\n\r\nAttachment converted: C:\\ATT\\FOLDER\r\n"
         "Attachment converted: C:\\\r\n",
         "From a Jan  5 09:03:00 1998\r\nS: 1\r\n\r\n"
         "Original Eudora Attachment File NOT Found: C:\\ATT\\FOLDER\r\n"
         "Original Eudora Attachment File NOT Found: C:\\\r\n",
         48},
        {"binary bytes and NULs copied",
         "From a Jan 5 09:03 1998\r\nS: 1\r\n\r\n\0\x01\xff\xfe bin\0\r\n\x80\x81\n\0"s,
         "From a Jan  5 09:03:00 1998\r\nS: 1\r\n\r\n\0\x01\xff\xfe bin\0\r\n\x80\x81\r\n\0"s, 32},
        {"plain text of lines longer than small buffers",
         "a line of some forty bytes, more or less.\r\nshort\n\nanother quite long line "
         "of text that goes on and on\r\r\n\r\n",
         "a line of some forty bytes, more or less.\r\nshort\r\n\r\nanother quite long line "
         "of text that goes on and on\r\n\r\n",
         16},
        {"plain body lines next to every kind of line",
         "pre text\r\nFrom a Jan 5 09:03 1998\r\nContent-Type: multipart/mixed;\r\n"
         "\tboundary=XYZ\r\n\r\nplain one\r\nFriday is fine\r\nFrom here on\r\nplain two\r\n"
         "from the top\r\nplain three\r\nattachment converted: C:\\ATT\\A.DOC\r\nAt noon\r\n"
         "plain four\r\n" +
             key +
             "\r\nplain five\r\n\r\nplain six\nplain seven\rplain eight\r\r\nplain nine\r\n"
             "From b Jan 6 09:03 1998\r\nS: 2\r\n\r\nlast plain",
         "pre text\r\nFrom a Jan  5 09:03:00 1998\r\nContent-Type: multipart/mixed;\r\n"
         "\tboundary=XYZ\r\n\r\n" +
             Preamble("XYZ") +
             "plain one\r\nFriday is fine\r\n>From here on\r\nplain two\r\n>from the top\r\n"
             "plain three\r\nOriginal Eudora Attachment File: C:\\ATT\\A.DOC\r\nAt noon\r\n"
             "plain four\r\nplain five\r\n\r\nplain six\r\nplain seven\r\nplain eight\r\n"
             "plain nine\r\n[part C:\\ATT\\A.DOC]\r\n--XYZ--\r\nFrom b Jan  6 09:03:00 1998\r\n"
             "S: 2\r\n\r\nlast plain",
         96},
        LongPlainRunsCase(),
    };
}

// Runs each case with the smallest buffer it allows and then with one byte more each time, so the
// cut between two reads moves through the text.
TEST_F(MessageConverterTest, OutputIsTheSameForEveryReadSplit) {
    for (const ConversionCase& c : ConversionCases()) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> capacities;
        // Ends one byte above the input size, where the whole text fits with room left. An input
        // well below minBuffer gives no size here: "final From line escaped" has 29 bytes and a
        // minimum of 32, so it is tried only with the size added after the loop.
        for (uint32_t size = c.minBuffer; size <= c.input.size() + 1; ++size) {
            capacities.push_back(size);
        }
        capacities.push_back(kLargestBuffer);
        for (uint32_t capacity : capacities) {
            SCOPED_TRACE("buffer " + std::to_string(capacity));
            // PrintToString shows line breaks and binary bytes as escapes, so a difference between
            // CR and LF is visible in the report. ASSERT ends the test at the first size that
            // differs.
            ASSERT_EQ(testing::PrintToString(Convert(c.input, capacity)),
                      testing::PrintToString(c.expected));
        }
    }
}

// Lines far longer than the buffer come out whole: a body line, a header
// line and a "From " line (escaped), at the smallest work buffer and others.
TEST_F(MessageConverterTest, LinesLongerThanTheBufferComeOutWhole) {
    // The three long lines have 2,000,000, 40,008 and 30,005 bytes, each more than the largest
    // buffer tried below, so none of them ever fits as a whole.
    const std::string body(2000000, 'b');
    const std::string header = "X-Long: " + std::string(40000, 'h');
    const std::string from = "From " + std::string(30000, 'f');
    const std::string input = "From a Jan 5 09:03 1998\r\n" + header + "\r\nS: 1\r\n\r\n" + body +
                              "\r\n" + from + "\r\nend";
    const std::string expected = "From a Jan  5 09:03:00 1998\r\n" + header + "\r\nS: 1\r\n\r\n" +
                                 body + "\r\n>" + from + "\r\nend";
    for (uint32_t capacity : {512u, 1000u, 4096u, kLargestBuffer}) {
        SCOPED_TRACE(capacity);
        // A plain comparison, since EXPECT_EQ would print both texts of two million bytes on a
        // failure.
        EXPECT_TRUE(Convert(input, capacity) == expected);
    }
}

// The line limit, not the buffer, decides: a buffer far larger than the
// limit gives the output of a buffer of the limit's size, lines longer than
// the limit included.
TEST_F(MessageConverterTest, ALargerBufferKeepsTheOutputOfItsLineLimit) {
    // The blanks stretch the From line to 63 bytes and the attachment line to 74. Of the limits
    // 32, 48 and 64 tried below, the From line exceeds the first two and the attachment line all
    // three.
    const std::string blanks(40, ' ');
    const std::string longFrom = "From a Jan 5 09:03 1998" + blanks;
    const std::string input = "From a Jan 5 09:03 1998\r\nS: 1\r\n\r\n" + longFrom +
                              "\r\nS: 2\r\n\r\n" + "Attachment Converted: C:\\ATT\\A.DOC" + blanks +
                              "\r\nend\r\n";
    for (const ConversionCase& c : ConversionCases()) {
        SCOPED_TRACE(c.name);
        for (uint32_t limit : {c.minBuffer, c.minBuffer + 7}) {
            SCOPED_TRACE(limit);
            // Compares two conversions, not an expected text: the left has 4096 bytes of buffer
            // but judges lines by the limit, the right has a buffer of just the limit.
            EXPECT_EQ(Convert(c.input, 4096, limit), Convert(c.input, limit));
        }
    }
    // What becomes of an overlong line may differ from one limit to the next. The test asks only
    // that the larger buffer makes no difference at the same limit.
    for (uint32_t limit : {32u, 48u, 64u}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(Convert(input, 65536, limit), Convert(input, limit));
    }
}

// The inner line breaks of a folded header line stay as they are, also when
// the line is longer than the line limit.
TEST_F(MessageConverterTest, FoldedHeaderLongerThanTheLimitKeepsItsLineBreaks) {
    std::string folded = "X-Long: start";
    // Forty folds whose breaks take turns: LF, CR, CR LF. The tab after each break marks a
    // continuation line. The finished line has 376 bytes, more than the sizes 64, 100 and 333 used
    // below and less than 4096.
    for (int i = 0; i < 40; ++i)
        folded += (i % 3 == 0   ? "\n"
                   : i % 3 == 1 ? "\r"
                                : "\r\n") +
                  std::string("\tfold ") + std::to_string(i);
    // The breaks around the folded line are LF and must become CR LF, while those inside it stay.
    // A converter that treats both alike fails one way or the other.
    const std::string input = "From a Jan 5 09:03 1998\nS: 1\n" + folded + "\nS: 2\n\nbody\n";
    const std::string expected =
        "From a Jan  5 09:03:00 1998\r\nS: 1\r\n" + folded + "\r\nS: 2\r\n\r\nbody\r\n";
    for (uint32_t capacity : {64u, 100u, 333u, 4096u}) {
        SCOPED_TRACE(capacity);
        EXPECT_EQ(testing::PrintToString(Convert(input, capacity)),
                  testing::PrintToString(expected));
        // The same limit with a large buffer, so the line is over the limit although it was read
        // in one piece.
        EXPECT_EQ(testing::PrintToString(Convert(input, 65536, capacity)),
                  testing::PrintToString(expected));
    }
}

// Messages are listed separately so that ConvertTable can work out each entry's place. expected is
// the whole output file, not one text per message.
struct TableCase {
    const char* name;
    std::vector<std::pair<std::string, bool>> messages;  // each with its attachment flag
    std::string expected;
};

std::vector<TableCase> TableCases() {
    // Looks like a real separator and has a header line behind it. Read through the table it lies
    // inside an entry, so it must come out as a body line with ">" in front.
    const std::string inner = "From bob@example.org Tue Feb 02 11:00:00 1997";
    const std::string b = "From b Jan 6 09:03 1998\r\nS: 2\r\n\r\nb\r\n";
    const std::string bOut = "From b Jan  6 09:03:00 1998\r\nS: 2\r\n\r\nb\r\n";
    // A message whose last line has no break gets one when another follows, so "last" and the next
    // "From " do not run together. An entry's first line counts as its separator even if its date
    // cannot be read or an empty line follows.
    return {
        {"a forwarded message's separator is a body line",
         {{"From a Jan 5 09:03 1998\r\nS: 1\r\n\r\nForwarded:\r\n\r\n" + inner +
               "\r\nSubject: inner\r\n\r\ninner body\r\n" + inner + "\r\n",
           false},
          {b, false}},
         "From a Jan  5 09:03:00 1998\r\nS: 1\r\n\r\nForwarded:\r\n\r\n>" + inner +
             "\r\nSubject: inner\r\n\r\ninner body\r\n>" + inner + "\r\n" + bOut},
        {"a first line the separator rules fail is written as it stands",
         {{"From somebody\r\nS: 1\r\n\r\nx\r\n", false},
          {"From\tsomebody else\r\nS: 2\r\n\r\ny\r\n", false}},
         "From somebody\r\nS: 1\r\n\r\nx\r\nFrom somebody else\r\nS: 2\r\n\r\ny\r\n"},
        {"a first line followed by an empty line is still the separator",
         {{"From a Mon Jan 05 09:03:00 1998\r\n\r\nbody\r\n", false}, {b, false}},
         "From a Mon Jan  5 09:03:00 1998\r\n\r\nbody\r\n" + bOut},
        {"a header left open does not swallow the next separator",
         {{"From a Jan 5 09:03 1998\r\nS: 1\r\n", false},
          {"From b Jan 6 09:03 1998\r\n\tX: 2\r\n\r\nb\r\n", false}},
         "From a Jan  5 09:03:00 1998\r\nS: 1\r\nFrom b Jan  6 09:03:00 1998\r\n\tX: "
         "2\r\n\r\nb\r\n"},
        {"a header that runs into the next separator gets no preamble",
         {{"From a Jan 5 09:03 1998\r\nSubject: long enough for reads to cut the next line\r\n"
           "Content-Type: multipart/mixed; boundary=XYZ\r\n",
           false},
          {b, false}},
         "From a Jan  5 09:03:00 1998\r\nSubject: long enough for reads to cut the next line\r\n"
         "Content-Type: multipart/mixed; boundary=XYZ\r\n" +
             bOut},
        {"a message without a final line break, then a flagged one",
         {{"From a Jan 5 09:03 1998\r\nS: 1\r\n\r\nlast", false}, {b, true}},
         "From a Jan  5 09:03:00 1998\r\nS: 1\r\n\r\nlast\r\n" + bOut},
        {"bytes are added between messages that follow each other in the file",
         {{"From a Jan 5 09:03 1998\r\nS: 1\r\n\r\nlonger than the first block read ahead\r\nlast",
           false},
          {b, true},
          {"From c Jan 7 09:03 1998\r\n\r\nc\r\n", false}},
         "From a Jan  5 09:03:00 1998\r\nS: 1\r\n\r\nlonger than the first block read "
         "ahead\r\nlast\r\n" +
             bOut + "From c Jan  7 09:03:00 1998\r\n\r\nc\r\n"},
        {"a rebuilt message ends before the next entry, not at a line inside it",
         {{"From a Jan 5 09:03 1998\r\nContent-Type: multipart/mixed; boundary=XYZ\r\n\r\n"
           "Attachment Converted: C:\\ATT\\A.DOC\r\n" +
               inner + "\r\nS: inner\r\n",
           true},
          {b, false}},
         "From a Jan  5 09:03:00 1998\r\nContent-Type: multipart/mixed; boundary=XYZ\r\n\r\n" +
             Preamble("XYZ") + "Original Eudora Attachment File: C:\\ATT\\A.DOC\r\n>" + inner +
             "\r\nS: inner\r\n[part C:\\ATT\\A.DOC]\r\n--XYZ--\r\n" + bOut},
    };
}

// Read through its table, each entry is one message, however its lines look
// and wherever reads cut it; the whole file splits by the separator test.
TEST_F(MessageConverterTest, TheTableDecidesWhereMessagesBegin) {
    for (const TableCase& c : TableCases()) {
        SCOPED_TRACE(c.name);
        size_t size = 0;
        for (const auto& message : c.messages)
            size += message.first.size();
        // and one that takes all the messages at once
        std::vector<uint32_t> capacities = {kWholeMailboxBuffer};
        // Steps of 7 from 96 bytes to about 100 beyond the whole mailbox, so entry borders fall at
        // many different places in the buffer.
        for (uint32_t capacity = 96; capacity <= size + 100; capacity += 7)
            capacities.push_back(capacity);
        // No reading ahead, a block smaller than one table entry of 218 bytes, and one larger than
        // any of these mailboxes.
        for (uint32_t ahead : {0u, 64u, 1u << 16}) {
            for (uint32_t capacity : capacities) {
                SCOPED_TRACE("ahead " + std::to_string(ahead) + ", buffer " +
                             std::to_string(capacity));
                ASSERT_EQ(testing::PrintToString(ConvertTable(c.messages, capacity, ahead)),
                          testing::PrintToString(c.expected));
                // The forwarded case has four lines that look like separators but only two
                // entries, so the count must be 2.
                EXPECT_EQ(lastMessages, c.messages.size());
            }
        }
    }
    // Keeps the vector alive, since forwarded refers to its first element.
    const std::vector<TableCase> cases = TableCases();
    const TableCase& forwarded = cases.front();
    const std::string whole = forwarded.messages[0].first + forwarded.messages[1].first;
    // The same bytes without a table: both inner lines now begin messages, which makes four, and
    // the output has to differ.
    EXPECT_NE(Convert(whole, kLargestBuffer), forwarded.expected);
    EXPECT_EQ(lastMessages, 4u);
}

// More messages than a buffer can track at once: each still begins where its
// entry does.
TEST_F(MessageConverterTest, ManySmallMessagesOfATable) {
    std::vector<std::pair<std::string, bool>> messages;
    std::string expected;
    // Each message is 8 bytes, so even the 96-byte buffer holds twelve and the larger ones all
    // 4000 bytes. The flag on every seventh message must change nothing, as there is no attachment
    // and no multipart header.
    for (int i = 0; i < 500; ++i) {
        messages.push_back({"From x\r\n", i % 7 == 0});
        expected += "From x\r\n";
    }
    for (uint32_t capacity : {96u, 4096u, kLargestBuffer, kWholeMailboxBuffer}) {
        SCOPED_TRACE(capacity);
        EXPECT_EQ(ConvertTable(messages, capacity, 1u << 16), expected);
        EXPECT_EQ(lastMessages, 500u);
    }
}

}  // namespace
