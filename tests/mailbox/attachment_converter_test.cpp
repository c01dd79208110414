/*
 * Tests how the text of a mailbox is rewritten for its attachments: finding the path in an
 * attachment line, reading the MIME header lines, replacing attachment lines by notes and queuing
 * the files found. The converter writes through a writer with a memory buffer and no file, so
 * Written can compare the output as text. StartMailbox begins a fresh header analysis, attachment
 * lines are then tested and replaced, and EndMessage either closes the multipart text or sets
 * handover. In that case the caller fetches the files with NextQueuedFile, in the order of their
 * lines.
 */
#include "mailbox/attachment_converter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/resources.h"
#include "core/text_ids.h"
#include "mailbox/mailbox_import.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_drive.h"

namespace {

using mailbox::AttachmentConverter;
using mailbox::HeaderLine;
using mailbox::MimeMode;
using testing_support::TempDrive;

// Must stay larger than what a test writes between two resets, because a full buffer would have to
// be flushed and there is no file to take it.
constexpr uint32_t kOutputSize = 65536;

class RecordingSink : public mailbox::AttachmentFileSink {
  public:
    void OnAttachmentFile(std::string_view path) override { paths.emplace_back(path); }
    std::vector<std::string> paths;
};

class AttachmentConverterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The resources are installed before the program texts are loaded. If loading fails, the
        // fatal assertion in SetUp keeps the test body from running without markers.
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
        // A buffer that never fills, so the output can be read from it.
        writer.Init(platform::kNoFile, output.data(), kOutputSize);
    }

    // Pending counts the bytes not yet flushed, which here is everything written since Init or the
    // last Reset.
    std::string Written() const { return std::string(output.data(), writer.Pending()); }

    // The path of line, or "-" when it is no attachment line.
    static std::string PathOf(const std::string& line) {
        std::string_view path;
        const core::ProgramTexts& texts = core::Texts();
        if (!mailbox::FindAttachmentPath(line, texts.attachmentMarkers,
                                         core::kAttachmentMarkerSlots, path)) {
            return "-";
        }
        // Copied into a string, so the result does not depend on what the view points into.
        return std::string(path);
    }

    TempDrive drive;
    // Allocated at full size at once, as the writer keeps working in this memory after Init;
    // resizing the vector later would move it.
    std::vector<char> output = std::vector<char>(kOutputSize);
    // Declared before converter, which is constructed from it; members are initialised in the
    // order of their declaration.
    core::TextFileWriter writer;
    AttachmentConverter converter{writer};
};

// The marker "-" cannot be mistaken for a path that was found, since a path of one character is
// itself refused.
struct PathCase {
    const char* name;
    std::string line;
    std::string path;  // "-": no attachment line
};

TEST_F(AttachmentConverterTest, FindsThePathOfAttachmentLines) {
    const core::ProgramTexts& texts = core::Texts();
    const std::string& japanese1 = texts.attachmentMarkers[1];
    const std::string& japanese2 = texts.attachmentMarkers[2];
    // With an empty marker the two Shift-JIS cases below would hold no marker at all, so both
    // texts must be there first.
    ASSERT_FALSE(japanese1.empty());
    ASSERT_FALSE(japanese2.empty());
    // The longest path accepted has 1023 characters. With one more the whole line is refused; the
    // path is not cut short.
    const std::string longest(1023, 'p');
    // The marker must start the line, in any letter case, and the blank after it is optional.
    // Blanks and tabs around the path go, then one matching pair of quotes; a single or mismatched
    // quote refuses the line. A Macintosh path loses both groups in parentheses, so "Mac HD:report
    // (TEXT/ttxt) (0001E7A4)" becomes "Mac HD:report", but with an id of eight zeros both groups
    // stay.
    const std::vector<PathCase> cases = {
        {"plain", "Attachment converted: C:\\EUDORA\\ATTACH\\A.DOC", "C:\\EUDORA\\ATTACH\\A.DOC"},
        {"marker case ignored, quotes removed", "attachment CONVERTED: \"C:\\A B\\X.DOC\"",
         "C:\\A B\\X.DOC"},
        {"apostrophes removed", "Attachment converted:'C:\\X.DOC'", "C:\\X.DOC"},
        {"blanks and tabs around", "Attachment converted: \t C:\\X.DOC \t", "C:\\X.DOC"},
        {"unbalanced quote", "Attachment converted: \"C:\\X.DOC", "-"},
        {"mismatched quotes", "Attachment converted: \"C:\\X.DOC'", "-"},
        {"empty quotes", "Attachment converted: \"\"", "-"},
        {"Macintosh suffix removed", "Attachment converted: Mac HD:report (TEXT/ttxt) (0001E7A4)",
         "Mac HD:report"},
        {"all-zero id keeps the suffix",
         "Attachment converted: Mac HD:report (TEXT/ttxt) (00000000)",
         "Mac HD:report (TEXT/ttxt) (00000000)"},
        {"short text in parentheses", "Attachment converted: report (b)", "-"},
        {"one character", "Attachment converted: x", "-"},
        {"marker only", "Attachment converted:", "-"},
        {"marker and a blank", "Attachment converted: ", "-"},
        {"longest path", "Attachment converted: " + longest, longest},
        {"path too long", "Attachment converted: " + longest + "p", "-"},
        {"marker not at the start", " Attachment converted: C:\\X.DOC", "-"},
        {"Shift-JIS marker 1", japanese1 + " C:\\X.DOC", "C:\\X.DOC"},
        {"Shift-JIS marker 2", japanese2 + "C:\\Y.DOC", "C:\\Y.DOC"},
        {"other text", "Attachments converted later", "-"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PathOf(c.line), c.path);
    }
}

// results[i] is the answer expected for lines[i], so both lists need the same length. boundary is
// what the converter holds after the last line, empty if it took none.
struct HeaderCase {
    const char* name;
    std::vector<std::string> lines;  // one message header, in order
    std::vector<HeaderLine> results;
    std::string boundary;
};

TEST_F(AttachmentConverterTest, AnalysesTheFirstContentTypeOfAMessage) {
    // A boundary may have 255 characters. At 256 the line still counts as the message's
    // Content-Type, but no boundary is kept.
    const std::string boundary255(255, 'b');
    // The first Content-Type that counts settles the matter, and later ones are answered with
    // other. A line that does not count leaves the question open: "multipart" has no slash, and
    // "multipart/" with 70 more characters makes 80 bytes, so in both cases the next line still
    // supplies X. An unquoted boundary ends only at white space, which is why "abc;x=y def" gives
    // "abc;x=y". A quoted parameter is skipped whole, so the boundary=no inside charset is not
    // seen.
    const std::vector<HeaderCase> cases = {
        {"unquoted boundary",
         {"Content-Type: multipart/mixed; boundary=XYZ"},
         {HeaderLine::multipartBoundary},
         "XYZ"},
        {"quoted boundary",
         {"content-type:MULTIPART/alternative; boundary=\"a b;c\""},
         {HeaderLine::multipartBoundary},
         "a b;c"},
        {"apostrophes",
         {"Content-Type: multipart/mixed; boundary='XYZ'"},
         {HeaderLine::multipartBoundary},
         "XYZ"},
        {"folded parameter",
         {"Content-Type: multipart/mixed;\r\n\tboundary=\"XYZ\""},
         {HeaderLine::multipartBoundary},
         "XYZ"},
        {"blanks around the equals sign",
         {"Content-Type: multipart/mixed; boundary = XYZ"},
         {HeaderLine::multipartBoundary},
         "XYZ"},
        {"unquoted value runs to white space",
         {"Content-Type: multipart/mixed; boundary=abc;x=y def"},
         {HeaderLine::multipartBoundary},
         "abc;x=y"},
        {"other parameters stepped over",
         {"Content-Type: multipart/mixed; charset=\"a;boundary=no\"; boundary=YES"},
         {HeaderLine::multipartBoundary},
         "YES"},
        {"no boundary",
         {"Content-Type: multipart/mixed; charset=x"},
         {HeaderLine::contentType},
         ""},
        {"boundary without equals sign",
         {"Content-Type: multipart/mixed; boundaryX=1"},
         {HeaderLine::contentType},
         ""},
        {"longest boundary",
         {"Content-Type: multipart/mixed; boundary=" + boundary255},
         {HeaderLine::multipartBoundary},
         boundary255},
        {"boundary too long",
         {"Content-Type: multipart/mixed; boundary=" + boundary255 + "b"},
         {HeaderLine::contentType},
         ""},
        {"text type", {"Content-Type: text/plain"}, {HeaderLine::contentType}, ""},
        {"second Content-Type ignored",
         {"Content-Type: text/plain", "Content-Type: multipart/mixed; boundary=X"},
         {HeaderLine::contentType, HeaderLine::other},
         ""},
        {"type without a slash does not count",
         {"Content-Type: multipart", "Content-Type: multipart/mixed; boundary=X"},
         {HeaderLine::other, HeaderLine::multipartBoundary},
         "X"},
        {"type of 80 bytes does not count",
         {"Content-Type: multipart/" + std::string(70, 'x'),
          "Content-Type: multipart/mixed; boundary=X"},
         {HeaderLine::other, HeaderLine::multipartBoundary},
         "X"},
        {"short line", {"Content-Type:a/"}, {HeaderLine::other}, ""},
        {"MIME versions",
         {"Mime-Version: 0.9", "MIME-Version: 1.0", "Mime-Version: 1.0"},
         {HeaderLine::other, HeaderLine::mimeVersion, HeaderLine::mimeVersion},
         ""},
        {"nothing after both are seen",
         {"MIME-Version: 1.0", "Content-Type: text/plain", "Content-Type: multipart/a; boundary=X"},
         {HeaderLine::mimeVersion, HeaderLine::contentType, HeaderLine::other},
         ""},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // What has been seen carries over from line to line. Without a new start, the Content-Type
        // of one case would make the converter ignore that of the next.
        converter.StartMailbox();
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(converter.AnalyseHeaderLine(c.lines[i]), c.results[i]) << i;
        }
        EXPECT_EQ(converter.boundary(), c.boundary);
    }
}

TEST_F(AttachmentConverterTest, WritesThePreambleAndTheClosingBoundary) {
    converter.StartMailbox();
    ASSERT_EQ(converter.AnalyseHeaderLine("Content-Type: multipart/mixed; boundary=XYZ"),
              HeaderLine::multipartBoundary);
    ASSERT_TRUE(converter.WriteMimePreamble());
    // The caller records in the mode that the preamble is out. With no file queued, EndMessage
    // then writes the closing --XYZ-- itself and sets the mode back to none.
    converter.SetMimeMode(MimeMode::preambleWritten);
    // Starts as true, so the false below shows that EndMessage set it.
    bool handover = true;
    ASSERT_TRUE(converter.EndMessage(handover));
    EXPECT_FALSE(handover);
    EXPECT_EQ(converter.mimeMode(), MimeMode::none);
    EXPECT_EQ(Written(),
              "This is a multi-part message in MIME format.\r\n--XYZ\r\n"
              "Content-Type: text/plain; charset=\"us-ascii\"\r\n"
              "Content-Transfer-Encoding: 7bit\r\n\r\n--XYZ--\r\n");
}

struct LocateCase {
    const char* name;
    std::string path;   // as the attachment line gives it
    std::string found;  // the file queued; empty: "NOT Found"
};

// Only plain files are attached; a path that names none is looked for by its
// file name, ignoring case, in the attachment folder.
TEST_F(AttachmentConverterTest, QueuesOnlyPlainFilesFoundAtTheirPathOrInTheFolder) {
    // One file lies at its own path and one only in the attachment folder. The two directories
    // have names that can be reached both ways and must still be refused.
    drive.Write("MAIL/A.DOC", "a");
    drive.Write("EUDORA/attach/report.DOC", "r");
    drive.MakeDirectory("EUDORA/attach/folder");
    drive.MakeDirectory("MAIL/DIR");
    // Given without a final backslash; the converter adds one when it joins folder and file name.
    converter.SetAttachmentFolder(drive.Dos("EUDORA\\attach"));
    RecordingSink sink;
    converter.SetSink(&sink);
    // A file found in the folder is queued under the spelling of the attachment line: the disk
    // holds report.DOC, but the path ends in REPORT.doc. The last five cases name a directory, a
    // root, a device or "..", and none of them may be queued.
    const std::vector<LocateCase> cases = {
        {"at its path", drive.Dos("MAIL\\A.DOC"), drive.Dos("MAIL\\A.DOC")},
        {"path of another machine", "c:\\users\\ann\\attach\\REPORT.doc",
         drive.Dos("EUDORA\\attach\\") + "REPORT.doc"},
        {"missing everywhere", "c:\\users\\ann\\attach\\none.doc", ""},
        {"a directory", drive.Dos("MAIL\\DIR"), ""},
        {"a directory's name in the folder", "D:\\X\\folder", ""},
        {"a drive root", "C:\\", ""},
        {"a device", "Z:\\dev\\null", ""},
        {"a name that is no file name", "C:\\X\\..", ""},
    };
    std::vector<std::string> queued;
    std::string path;
    core::OwnedFile file;
    platform::EntryStatus status;
    for (const LocateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous note, so Written holds the text of this case alone.
        writer.Reset();
        const std::string line = "Attachment converted: " + c.path;
        ASSERT_TRUE(converter.IsAttachmentLine(line));
        ASSERT_TRUE(converter.ReplaceAttachmentLine(line));
        const std::string note = c.found.empty() ? "Original Eudora Attachment File NOT Found: "
                                                 : "Original Eudora Attachment File: ";
        // The note repeats the path as the line gave it, even if the file was found in the folder.
        // No line end is added, as the line passed in has none.
        EXPECT_EQ(Written(), note + c.path);
        std::vector<std::string> taken;
        // The queue is emptied for each case; otherwise a file would be counted again in the next
        // one.
        while (converter.NextQueuedFile(path, file, status))
            taken.push_back(path);
        EXPECT_EQ(taken,
                  c.found.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.found});
        queued.insert(queued.end(), taken.begin(), taken.end());
    }
    // The sink must hear of each queued file once and in the same order, and of nothing that was
    // not found.
    EXPECT_EQ(sink.paths, queued);
}

// A file that cannot be examined is there but cannot be read: noted where
// unreadable files are noted, not passed for missing.
TEST_F(AttachmentConverterTest, AFileThatCannotBeExaminedIsUnreadable) {
    drive.Write("MAIL/A.DOC", "a");
    const std::string path = drive.Dos("MAIL\\A.DOC");
    testing_support::FaultFileSystem faults(platform::HostFiles());
    // Declared after faults, so it is destroyed first and the replaced file system is out of use
    // before faults goes away.
    testing_support::ScopedFileSystem installed(faults);
    // The error is ioError and not notFound, which is what separates an unreadable file from a
    // missing one.
    faults.FailAccessTo(path, platform::FsResult::ioError);
    std::vector<core::Failure> unreadable;
    converter.SetPassedOver(&unreadable);
    const std::string line = "Attachment converted: " + path;
    ASSERT_TRUE(converter.IsAttachmentLine(line));
    ASSERT_TRUE(converter.ReplaceAttachmentLine(line));
    // In the mailbox text the note is the same as for a missing file; the difference shows only in
    // the list of unreadable files.
    EXPECT_EQ(Written(), "Original Eudora Attachment File NOT Found: " + path);
    bool handover = true;
    ASSERT_TRUE(converter.EndMessage(handover));
    // The unreadable file was not queued, so there is nothing to hand over.
    EXPECT_FALSE(handover);
    const std::vector<core::Failure> noted = {{core::TextId::kUnableToOpenFile, path}};
    EXPECT_EQ(unreadable, noted);
}

TEST_F(AttachmentConverterTest, HandsQueuedFilesOverAtTheEndOfAMessage) {
    drive.Write("A.DOC", "a");
    drive.Write("B.DOC", "b");
    converter.StartMailbox();
    for (const char* name : {"A.DOC", "B.DOC"}) {
        const std::string line = "Attachment converted: " + drive.Dos(name);
        ASSERT_TRUE(converter.IsAttachmentLine(line));
        ASSERT_TRUE(converter.ReplaceAttachmentLine(line));
    }
    // Discards the two notes, so the check after EndMessage sees only what EndMessage itself
    // writes.
    writer.Reset();
    converter.SetMimeMode(MimeMode::preambleWritten);
    bool handover = false;
    ASSERT_TRUE(converter.EndMessage(handover));
    // With files queued EndMessage writes nothing. The closing boundary has to follow the file
    // parts, so it must not appear yet.
    EXPECT_TRUE(handover);
    EXPECT_EQ(Written(), "");
    std::vector<std::string> taken;
    std::string path;
    core::OwnedFile file;
    platform::EntryStatus status;
    // Each file comes out already open, together with its status, so the caller need not look it
    // up again.
    while (converter.NextQueuedFile(path, file, status)) {
        EXPECT_TRUE(file.isOpen());
        EXPECT_TRUE(status.isRegular);
        EXPECT_EQ(status.size, 1u);
        taken.push_back(path);
    }
    EXPECT_EQ(taken, (std::vector<std::string>{drive.Dos("A.DOC"), drive.Dos("B.DOC")}));
    // After the queue is empty and a new mailbox has begun, there is no file left and the same
    // call to EndMessage asks for no handover.
    converter.StartMailbox();
    EXPECT_FALSE(converter.NextQueuedFile(path, file, status));
    ASSERT_TRUE(converter.EndMessage(handover));
    EXPECT_FALSE(handover);
}

}  // namespace
