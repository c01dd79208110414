#include "mailbox/mailbox_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/collision.h"
#include "core/failure.h"
#include "core/progress_task.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "mailbox/mailbox_import_task.h"
#include "platform/resource_store.h"
#include "platform/system.h"
#include "quillpost/prefs_file.h"
#include "resources/program_resources.h"
#include "tests/support/allocation_budget.h"
#include "tests/support/eudora_mailbox_generator.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/temp_drive.h"

namespace {

using core::CollisionAnswer;
namespace TextId = core::TextId;
using testing_support::FaultFileSystem;
using testing_support::FsOperation;
using testing_support::ScopedFileSystem;
using testing_support::TempDrive;
namespace fs = std::filesystem;

// One message of a source mailbox and its converted form.
struct Message {
    // Exactly the bytes the mailbox file holds, from the separator line on; a table entry takes
    // its length from this string.
    std::string source;
    // Left empty where a test writes the message by hand and searches the target for pieces of it
    // instead.
    std::string converted;
};

Message PlainMessage(const std::string& sender, int day) {
    const std::string date = "Jan " + std::to_string(day) + " 09:03";
    const std::string padded = (day < 10 ? "Jan  " : "Jan ") + std::to_string(day) + " 09:03";
    return {"From " + sender + " " + date + " 1998\r\nSubject: " + sender + "\r\n\r\nbody of " +
                sender + "\r\nFrom here\r\n",
            "From " + sender + " " + padded + ":00 1998\r\nSubject: " + sender +
                "\r\n\r\nbody of " + sender + "\r\n>From here\r\n"};
}

// Writes the value with its lowest byte first, whatever the byte order of the machine: 0x0102
// becomes 02 01 00 00. The string must already reach to at + 4, since nothing is appended.
void Put32(std::string& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// A table of contents for messages that lie at the given offsets.
struct TocEntry {
    // Counted in bytes from the start of the mailbox file, to the first byte of the separator
    // line.
    size_t offset;
    // Covers the separator line too, and ends before any text that follows the message.
    size_t length;
    bool hasAttachments;
};

// Builds the table as a header of 104 zero bytes and then 218 bytes for each entry, in the order
// given, which need not be the order in the file. With no entries just the header is left, which
// one test uses as a table without entries.
std::string MakeToc(const std::vector<TocEntry>& entries) {
    std::string toc(104, '\0');
    for (const TocEntry& e : entries) {
        std::string entry(218, '\0');
        // Values are cut to 32 bits here, so an entry can say at most 0xFFFFFFFF.
        Put32(entry, 0, static_cast<uint32_t>(e.offset));
        Put32(entry, 4, static_cast<uint32_t>(e.length));
        // The attachment flag is the top bit of this byte; the other bits stay clear.
        entry[15] = e.hasAttachments ? '\x80' : '\0';
        toc += entry;
    }
    return toc;
}

// Decodes independently of the program, so that an error in its encoder cannot hide in the check.
// Six bits come in per digit and a byte goes out as soon as eight are waiting. For "TWE=" the
// digits are 19, 22 and 4: the second gives 1238 >> 4 = 77 ("M"), the third gives 97 ("a"), and
// the two bits left over are dropped.
std::string DecodeBase64(const std::string& text) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    uint32_t value = 0;
    int bits = 0;
    for (char c : text) {
        const size_t digit = alphabet.find(c);
        if (digit == std::string::npos)
            continue;  // line breaks and padding
        // Bits already written are pushed out at the top in time. That does no harm, because fewer
        // than 16 of the lowest bits are ever needed.
        value = value << 6 | static_cast<uint32_t>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>(value >> bits & 0xFF);
        }
    }
    return bytes;
}

// The decoded body of the part whose file name is name; nothing without one.
std::optional<std::string> AttachedFile(const std::string& mailbox, const std::string& name) {
    // The empty line is part of the search text, so the disposition must be the last header of its
    // part and the body starts right behind the match.
    const std::string header = "Content-Disposition: attachment; filename=\"" + name + "\"\r\n\r\n";
    const size_t start = mailbox.find(header);
    if (start == std::string::npos)
        return std::nullopt;
    const size_t body = start + header.size();
    // A base64 body has no "-", so the first line beginning with "--" is the next boundary.
    // Without one the rest of the mailbox is taken.
    const size_t end = mailbox.find("\r\n--", body);
    return DecodeBase64(mailbox.substr(body, end - body));
}

size_t CountOf(const std::string& text, const std::string& what) {
    size_t count = 0;
    // The search goes on one byte after each hit, so overlapping occurrences are counted as well.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// Keeps the reported paths in the order they arrive. Each is stored as a string of its own,
// because a view need not outlive the call.
class RecordingSink : public mailbox::AttachmentFileSink {
  public:
    void OnAttachmentFile(std::string_view path) override { paths.emplace_back(path); }
    std::vector<std::string> paths;
};

// Keeps every percentage in order and counts the calls of Finish, so a test can tell one end of
// the progress display from none or several.
class RecordingMeter : public core::ProgressMeter {
  public:
    void Show(uint16_t /*titleId*/, int percent) override { percents.push_back(percent); }
    void Finish() override { ++finished; }
    std::vector<int> percents;
    int finished = 0;
};

class MailboxImportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
        request.collision = CollisionAnswer::replace;
        drive.MakeDirectory("PROFILE/Mail");
        drive.MakeDirectory("EUDORA");
        quillpost::PrefsFile prefs;
        prefs.SetProfileDirectory(drive.Dos("PROFILE\\"));
        prefs.FindMailDirectory();
        prefs.GetMailDirectory(request.mailDirectory);
        request.eudoraDir = drive.Dos("EUDORA\\");
        request.folderName = "Eudora";
    }

    // Imports the request's mailboxes to the end, keeping the outcome; true
    // when the import succeeded.
    bool Import() {
        const std::unique_ptr<mailbox::MailboxImportTask> task =
            mailbox::StartMailboxImport(request);
        const bool ok = core::RunToEnd(*task, TextId::kImportingMailboxes, meter);
        outcome = task->TakeOutcome();
        if (ok) {
            EXPECT_FALSE(outcome.failure);
        }
        return ok;
    }

    // The import with an attachment sink.
    bool ImportWithSink(mailbox::AttachmentFileSink* sink) {
        request.attachments = sink;
        const bool ok = Import();
        request.attachments = nullptr;
        return ok;
    }

    // Writes a mailbox file of the messages, with other text around them
    // and a table of contents listing them (unless withToc is false), and
    // adds it to the job.
    void AddMailbox(const std::string& name, const std::string& file,
                    const std::vector<Message>& contents, bool withToc = true) {
        std::string text = "junk before\r\n";
        std::vector<TocEntry> entries;
        for (const Message& m : contents) {
            entries.push_back({text.size(), m.source.size(), &m == &contents.front()});
            text += m.source + "junk between\r\n";
        }
        drive.Write("EUDORA/" + file, text);
        if (withToc)
            drive.Write("EUDORA/" + fs::path(file).replace_extension(".toc").string(),
                        MakeToc(entries));
        request.mailboxes.Add(name, drive.Dos("EUDORA\\" + file));
    }

    // Holds for the folder name "Eudora" set in SetUp; a test that changes the name has to spell
    // out its paths.
    std::string Target(const std::string& relative) const {
        return drive.Read("PROFILE/Mail/Eudora.sbd/" + relative);
    }
    bool TargetExists(const std::string& relative) const {
        return drive.Exists("PROFILE/Mail/Eudora.sbd/" + relative);
    }
    // Every copy the run made beside the mailboxes is gone again.
    void ExpectNoCopyLeft(const std::vector<std::string>& before) const {
        // The loop names a leftover copy in its failure text. The comparison after it also catches
        // files under other names and source files that went missing. A test that puts an .mbz
        // file there itself cannot use this helper.
        for (const std::string& name : drive.List("EUDORA")) {
            EXPECT_NE(fs::path(name).extension(), ".mbz") << name;
        }
        EXPECT_EQ(drive.List("EUDORA"), before);
    }

    TempDrive drive;
    mailbox::MailboxImportRequest request;
    mailbox::MailboxImportOutcome outcome;
    core::ProgressMeter* meter = nullptr;
    // The converted forms of these three differ in sender and day, so a target shows which
    // messages arrived and in what order.
    const Message a = PlainMessage("a", 1);
    const Message b = PlainMessage("b", 2);
    const Message c = PlainMessage("c", 3);
};

TEST_F(MailboxImportTest, AnEmptyListCreatesNothing) {
    EXPECT_TRUE(Import());
    EXPECT_TRUE(drive.List("PROFILE/Mail").empty());
    EXPECT_FALSE(outcome.failure);
}

TEST_F(MailboxImportTest, BuildsTheFolderTreeBelowTheMailDirectory) {
    request.folderName = "A\\B";
    AddMailbox("IN", "IN.MBX", {a});
    AddMailbox("WORK\\BUDGET", "WORK.FOL/BUDGET.MBX", {b, c});
    ASSERT_TRUE(Import());
    EXPECT_EQ(outcome.folderName, "A-B");
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(drive.List("PROFILE/Mail"), (std::vector<std::string>{"A-B", "A-B.sbd"}));
    EXPECT_EQ(drive.Read("PROFILE/Mail/A-B"), "");
    EXPECT_EQ(drive.List("PROFILE/Mail/A-B.sbd"),
              (std::vector<std::string>{"IN", "WORK", "WORK.sbd"}));
    EXPECT_EQ(drive.Read("PROFILE/Mail/A-B.sbd/IN"), a.converted);
    EXPECT_EQ(drive.Read("PROFILE/Mail/A-B.sbd/WORK"), "");
    EXPECT_EQ(drive.Read("PROFILE/Mail/A-B.sbd/WORK.sbd/BUDGET"), b.converted + c.converted);
}

struct CollisionCase {
    const char* name;
    CollisionAnswer answer;
    std::string expected;  // the target afterwards; the converted text is IN's
    bool summaryKept;
};

TEST_F(MailboxImportTest, AnExistingTargetIsReplacedAppendedOrSkipped) {
    const std::vector<CollisionCase> cases = {
        {"replace", CollisionAnswer::replace, a.converted, false},
        {"append", CollisionAnswer::append, "OLD\r\n\r\n" + a.converted, true},
        {"skip", CollisionAnswer::skip, "OLD\r\n", true},
    };
    AddMailbox("IN", "IN.MBX", {a});
    AddMailbox("OUT", "OUT.MBX", {b});
    const std::vector<std::string> eudoraFiles = drive.List("EUDORA");
    for (const CollisionCase& test : cases) {
        SCOPED_TRACE(test.name);
        drive.Write("PROFILE/Mail/Eudora.sbd/IN", "OLD\r\n");
        drive.Write("PROFILE/Mail/Eudora.sbd/IN.snm", "summary");
        fs::remove(drive.Host("PROFILE/Mail/Eudora.sbd/OUT"));
        request.collision = test.answer;
        EXPECT_TRUE(Import());
        EXPECT_EQ(Target("IN"), test.expected);
        EXPECT_EQ(TargetExists("IN.snm"), test.summaryKept);
        EXPECT_EQ(Target("OUT"), b.converted);
        EXPECT_FALSE(outcome.failure);
        ExpectNoCopyLeft(eudoraFiles);
    }
}

TEST_F(MailboxImportTest, CancelEndsTheRunAndKeepsEarlierMailboxes) {
    AddMailbox("ONE", "ONE.MBX", {a});
    AddMailbox("TWO", "TWO.MBX", {b});
    AddMailbox("THREE", "THREE.MBX", {c});
    const std::vector<std::string> eudoraFiles = drive.List("EUDORA");
    drive.Write("PROFILE/Mail/Eudora.sbd/TWO", "OLD");
    request.collision = CollisionAnswer::cancel;
    EXPECT_FALSE(Import());
    EXPECT_EQ(Target("ONE"), a.converted);
    EXPECT_EQ(Target("TWO"), "OLD");
    EXPECT_FALSE(TargetExists("THREE"));
    EXPECT_FALSE(outcome.failure);
    ExpectNoCopyLeft(eudoraFiles);
}

struct TocCase {
    const char* name;
    std::string toc;          // nothing written when empty
    bool copyListedMessages;  // else the mailbox file is converted whole
};

TEST_F(MailboxImportTest, ConvertsTheListedMessagesOrTheWholeMailbox) {
    const std::string text = "junk\r\n" + a.source + "junk\r\n" + b.source;
    const size_t atA = 6;
    const size_t atB = 6 + a.source.size() + 6;
    const std::vector<TocCase> cases = {
        {"table in reverse order, with the attachment flag",
         MakeToc({{atB, b.source.size(), true}, {atA, a.source.size(), false}}), true},
        {"no table", "", false},
        {"table without entries", MakeToc({}), false},
        {"entry not at a separator", MakeToc({{0, 6, false}}), false},
        {"entry past the end", MakeToc({{atA, a.source.size(), false}, {atB, 100000, false}}),
         false},
        {"truncated table", MakeToc({{atA, a.source.size(), false}}).substr(0, 200), false},
        {"length beyond any file", MakeToc({{atA, 0xFFFFFFFF, false}}), false},
        {"garbage table", std::string(104 + 3 * 218, '\xff'), false},
    };
    const std::string whole = "junk\r\n" + a.converted + "junk\r\n" + b.converted;
    for (const TocCase& test : cases) {
        SCOPED_TRACE(test.name);
        drive.Write("EUDORA/IN.MBX", text);
        fs::remove(drive.Host("EUDORA/IN.toc"));
        if (!test.toc.empty())
            drive.Write("EUDORA/IN.toc", test.toc);
        request.mailboxes.Clear();
        request.mailboxes.Add("IN", drive.Dos("EUDORA\\IN.MBX"));
        const std::vector<std::string> eudoraFiles = drive.List("EUDORA");
        EXPECT_TRUE(Import());
        EXPECT_EQ(Target("IN"), test.copyListedMessages ? b.converted + a.converted : whole);
        ExpectNoCopyLeft(eudoraFiles);
    }
    EXPECT_FALSE(outcome.failure);
}

// A file that already has the copy's name is another's: it stays as it is,
// and the copy goes elsewhere and is deleted after use.
TEST_F(MailboxImportTest, AFileWithTheCopysNameIsLeftAlone) {
    AddMailbox("IN", "IN.MBX", {a, b});
    drive.Write("EUDORA/IN.mbz", "precious");
    const std::vector<std::string> eudoraFiles = drive.List("EUDORA");
    EXPECT_TRUE(Import());
    EXPECT_EQ(Target("IN"), a.converted + b.converted);
    EXPECT_EQ(drive.Read("EUDORA/IN.mbz"), "precious");
    EXPECT_EQ(drive.List("EUDORA"), eudoraFiles);
}

TEST_F(MailboxImportTest, AFullDiskStopsTheRunWithMailboxDiskError) {
    AddMailbox("IN", "IN.MBX", {a});
    AddMailbox("OUT", "OUT.MBX", {b});
    const std::vector<std::string> eudoraFiles = drive.List("EUDORA");
    FaultFileSystem faults(platform::HostFiles());
    {
        ScopedFileSystem installed(faults);
        faults.FailCall(FsOperation::write, 1, platform::FsResult::diskFull, true);
        EXPECT_FALSE(Import());
    }
    EXPECT_EQ(outcome.failure, (core::Failure{TextId::kMailboxDiskError, "IN"}));
    // Whole or not at all: no half mailbox stands under the target's name.
    EXPECT_FALSE(TargetExists("IN"));
    EXPECT_FALSE(TargetExists("OUT"));
    ExpectNoCopyLeft(eudoraFiles);
}

// Each write of the run fails once in turn: the run ends in success or with
// one failure of its own, and never leaves a copy behind.
TEST_F(MailboxImportTest, EveryFailedWriteEndsCleanly) {
    drive.Write("EUDORA/attach/A.DOC", std::string(20000, 'x'));
    const Message rebuilt = {
        "From r Jan 9 09:03 1998\r\nContent-Type: multipart/mixed; boundary=XYZ\r\n\r\n"
        "Attachment converted: C:\\EUDORA\\attach\\A.DOC\r\n",
        ""};
    AddMailbox("IN", "IN.MBX", {rebuilt, a});
    AddMailbox("OUT", "OUT.MBX", {b});
    const std::vector<std::string> eudoraFiles = drive.List("EUDORA");
    const std::vector<core::Failure> allowed = {
        {TextId::kMailboxDiskError, "IN"},
        {TextId::kMailboxDiskError, "OUT"},
        {TextId::kAttachmentDiskError, "C:\\EUDORA\\attach\\A.DOC"},
        {TextId::kDiskWriteError, ""},
    };
    FaultFileSystem faults(platform::HostFiles());
    for (size_t n = 1; n < 200; ++n) {
        SCOPED_TRACE("write " + std::to_string(n));
        faults.Reset();
        bool imported = false;
        {
            ScopedFileSystem installed(faults);
            faults.FailCall(FsOperation::write, n, platform::FsResult::diskFull);
            imported = Import();
        }
        ExpectNoCopyLeft(eudoraFiles);
        if (faults.FaultsFired() == 0) {
            EXPECT_TRUE(imported);
            EXPECT_GT(n, 2u);  // one write or more for each of the two targets
            return;
        }
        if (imported)
            continue;
        ASSERT_TRUE(outcome.failure);
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), *outcome.failure), allowed.end())
            << outcome.failure->text << " " << outcome.failure->argument;
    }
    FAIL() << "the run kept writing";
}

struct FailureCase {
    const char* name;
    core::Failure expected;
};

TEST_F(MailboxImportTest, FailuresSayWhatAndWhereAndEndTheRun) {
    using platform::FsResult;
    const std::string root = drive.Dos("PROFILE\\Mail\\Eudora.sbd\\");
    FaultFileSystem faults(platform::HostFiles());
    auto run = [&](const FailureCase& test, const std::function<void()>& arrange) {
        SCOPED_TRACE(test.name);
        fs::remove_all(drive.Host("PROFILE/Mail"));
        drive.MakeDirectory("PROFILE/Mail");
        fs::remove_all(drive.Host("EUDORA"));
        request.mailboxes.Clear();
        faults.Reset();
        arrange();
        const std::vector<std::string> eudoraFiles = drive.List("EUDORA");
        {
            ScopedFileSystem installed(faults);
            EXPECT_FALSE(Import());
        }
        testing_support::SetAllocationBudget(std::nullopt);
        EXPECT_EQ(outcome.failure, test.expected);
        ExpectNoCopyLeft(eudoraFiles);
    };
    run({"folder root", {TextId::kUnableToCreateDirectory, root, FsResult::accessDenied}}, [&] {
        AddMailbox("IN", "IN.MBX", {a});
        faults.FailCall(FsOperation::makeDirectory, 1, platform::FsResult::accessDenied);
    });
    run({"target directory",
         {TextId::kUnableToCreateDirectory, root + "WORK.sbd\\", FsResult::accessDenied}},
        [&] {
            AddMailbox("WORK\\BUDGET", "BUDGET.MBX", {a});
            faults.FailCall(FsOperation::makeDirectory, 2, platform::FsResult::accessDenied);
        });
    run({"no memory for the buffers", {TextId::kNoMemoryForMailboxes, ""}}, [&] {
        AddMailbox("IN", "IN.MBX", {a});
        testing_support::SetAllocationBudget(0);
    });
    run({"source missing", {TextId::kUnableToOpenFile, drive.Dos("EUDORA\\GONE.MBX")}},
        [&] { request.mailboxes.Add("GONE", drive.Dos("EUDORA\\GONE.MBX")); });
    run({"target is a directory", {TextId::kUnableToOpenFile, root + "IN"}}, [&] {
        AddMailbox("IN", "IN.MBX", {a});
        drive.MakeDirectory("PROFILE/Mail/Eudora.sbd/IN");
    });
    // Neither the whole mailbox (it would bring deleted mail back) nor
    // over a target that may exist.
    run({"table cannot be read",
         {TextId::kUnableToReadFile, drive.Dos("EUDORA\\IN.toc"), FsResult::ioError}},
        [&] {
            AddMailbox("IN", "IN.MBX", {a});
            faults.FailAccessTo(drive.Dos("EUDORA\\IN.toc"), platform::FsResult::ioError);
        });
    run({"target cannot be examined",
         {TextId::kUnableToOpenFile, root + "IN", FsResult::accessDenied}},
        [&] {
            AddMailbox("IN", "IN.MBX", {a});
            faults.FailStatusOf(root + "IN", platform::FsResult::accessDenied);
        });
    // The folder file beside the folder root and beside WORK.sbd come first.
    run({"target cannot be created", {TextId::kUnableToCreateFile, root + "WORK.sbd\\BUDGET"}},
        [&] {
            AddMailbox("WORK\\BUDGET", "BUDGET.MBX", {a});
            faults.FailCall(FsOperation::create, 3, FsResult::accessDenied);
        });
    // A file that holds the folder's name says so.
    run({"a file holds the folder's name",
         {TextId::kUnableToCreateDirectory, root + "WORK.sbd\\", FsResult::notDirectory}},
        [&] {
            AddMailbox("WORK\\BUDGET", "BUDGET.MBX", {a});
            drive.Write("PROFILE/Mail/Eudora.sbd/WORK.sbd", "");
        });
}

// Asked to pass over unreadable mailboxes, the import notes one whose table
// cannot be read like one that cannot be opened, and goes on.
TEST_F(MailboxImportTest, AMailboxWhoseTableCannotBeReadIsPassedOver) {
    request.passOverUnreadable = true;
    AddMailbox("IN", "IN.MBX", {a, b});
    AddMailbox("OUT", "OUT.MBX", {c});
    FaultFileSystem faults(platform::HostFiles());
    faults.FailAccessTo(drive.Dos("EUDORA\\IN.toc"), platform::FsResult::accessDenied);
    {
        ScopedFileSystem installed(faults);
        EXPECT_TRUE(Import());
    }
    const std::vector<core::Failure> passedOver = {
        {TextId::kUnableToReadFile, drive.Dos("EUDORA\\IN.toc"), platform::FsResult::accessDenied}};
    EXPECT_EQ(outcome.unreadableMailboxes, passedOver);
    EXPECT_FALSE(TargetExists("IN"));
    EXPECT_EQ(Target("OUT"), c.converted);
}

TEST_F(MailboxImportTest, TwoMailboxesInOneRunConvertAsInRunsOfTheirOwn) {
    drive.Write("EUDORA/attach/A.DOC", "attached bytes");
    const Message rebuilt = {
        "From r Jan 9 09:03 1998\r\nContent-Type: multipart/mixed; boundary=XYZ\r\n\r\n"
        "Attachment converted: C:\\EUDORA\\attach\\A.DOC\r\nlast line",
        ""};
    // Without a table of contents the rebuilt message ends the file, with no
    // line break after its last line.
    drive.Write("EUDORA/IN.MBX", a.source + rebuilt.source);
    request.mailboxes.Add("IN", drive.Dos("EUDORA\\IN.MBX"));
    AddMailbox("OUT", "OUT.MBX", {rebuilt, b});
    ASSERT_TRUE(Import());
    const std::string in = Target("IN");
    const std::string out = Target("OUT");
    EXPECT_NE(in.find("last line\r\n--XYZ\r\nContent-Type: application/octet-stream"),
              std::string::npos);
    EXPECT_EQ(AttachedFile(out, "A.DOC"), "attached bytes");

    const core::StringPairList both = request.mailboxes;
    for (size_t i = 0; i < both.Count(); ++i) {
        fs::remove_all(drive.Host("PROFILE/Mail"));
        drive.MakeDirectory("PROFILE/Mail");
        request.mailboxes.Clear();
        request.mailboxes.Add(both.NameAt(i), both.ValueAt(i));
        ASSERT_TRUE(Import());
        EXPECT_EQ(Target(both.NameAt(i)), i == 0 ? in : out);
    }
    EXPECT_FALSE(outcome.failure);
}

// The most files open for reading at once, and the opens of each path.
class OpenReadCounter : public testing_support::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    FsResult OpenRead(std::string_view path, FileHandle& handle) override {
        ++opens[std::string(path)];
        const FsResult opened = ForwardingFileSystem::OpenRead(path, handle);
        if (opened == FsResult::ok) {
            reading_.insert(handle);
            most = std::max(most, reading_.size());
        }
        return opened;
    }
    FsResult Close(FileHandle handle) override {
        reading_.erase(handle);
        return ForwardingFileSystem::Close(handle);
    }
    size_t most = 0;
    std::map<std::string, int> opens;

  private:
    std::set<FileHandle> reading_;
};

// Each attachment file is opened once: at its line, and read from there
// when its part is written.
TEST_F(MailboxImportTest, EachAttachmentIsOpenedOnce) {
    std::string source =
        "From r Jan 9 09:03 1998\r\nContent-Type: multipart/mixed; boundary=XYZ\r\n\r\nbody\r\n";
    std::vector<std::string> paths;
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) {
        drive.Write(std::string("EUDORA/attach/") + name, name);
        paths.push_back(drive.Dos(std::string("EUDORA\\attach\\") + name));
        source += "Attachment converted: " + paths.back() + "\r\n";
    }
    AddMailbox("IN", "IN.MBX", {{source, ""}});
    OpenReadCounter files(platform::HostFiles());
    {
        ScopedFileSystem installed(files);
        ASSERT_TRUE(Import());
    }
    for (const std::string& path : paths) {
        EXPECT_EQ(files.opens[path], 1) << path;
    }
    EXPECT_EQ(AttachedFile(Target("IN"), "B.TXT"), "B.TXT");
    EXPECT_EQ(outcome.mailboxes.at(0).attachmentsEmbedded, 3u);
}

// Mail may name thousands of attachment files in one message: a few of them
// are held open from their line to their part, the others opened when their
// part is written, and each is attached whole in the order of its line.
TEST_F(MailboxImportTest, AMessageNamingThousandsOfFilesKeepsFewOpen) {
    constexpr int kFiles = 3;
    constexpr int kLines = 3000;
    std::string source =
        "From r Jan 9 09:03 1998\r\nContent-Type: multipart/mixed; boundary=XYZ\r\n\r\nbody\r\n";
    for (int i = 0; i < kFiles; ++i)
        drive.Write("EUDORA/attach/F" + std::to_string(i) + ".TXT", "file " + std::to_string(i));
    for (int i = 0; i < kLines; ++i) {
        source += "Attachment converted: " +
                  drive.Dos("EUDORA\\attach\\F" + std::to_string(i % kFiles) + ".TXT") + "\r\n";
    }
    AddMailbox("IN", "IN.MBX", {{source, ""}});
    OpenReadCounter files(platform::HostFiles());
    {
        ScopedFileSystem installed(files);
        ASSERT_TRUE(Import());
    }
    EXPECT_LE(files.most, 20u);
    const std::string target = Target("IN");
    const std::string disposition = "Content-Disposition: attachment; filename=\"";
    int part = 0;
    for (size_t at = target.find(disposition); at != std::string::npos;
         at = target.find(disposition, at + 1), ++part) {
        const size_t name = at + disposition.size();
        const std::string file = target.substr(name, target.find('"', name) - name);
        ASSERT_EQ(file, "F" + std::to_string(part % kFiles) + ".TXT") << part;
        const size_t body = target.find("\r\n\r\n", name) + 4;
        EXPECT_EQ(DecodeBase64(target.substr(body, target.find("\r\n--", body) - body)),
                  "file " + std::to_string(part % kFiles));
    }
    EXPECT_EQ(part, kLines);
    EXPECT_EQ(outcome.mailboxes.at(0).attachmentsEmbedded, static_cast<uint32_t>(kLines));
}

TEST_F(MailboxImportTest, ReportsProgressUpTo100) {
    drive.Write("EUDORA/attach/A.DOC", std::string(50000, 'x'));
    const Message rebuilt = {
        "From r Jan 9 09:03 1998\r\nContent-Type: multipart/mixed; boundary=XYZ\r\n\r\n"
        "Attachment converted: C:\\EUDORA\\attach\\A.DOC\r\n",
        ""};
    AddMailbox("IN", "IN.MBX", {rebuilt, a});
    RecordingMeter percents;
    meter = &percents;
    ASSERT_TRUE(Import());
    ASSERT_FALSE(percents.percents.empty());
    for (int percent : percents.percents) {
        EXPECT_GE(percent, 0);
        EXPECT_LE(percent, 100);
    }
    EXPECT_EQ(percents.finished, 1);

    percents.percents.clear();
    request.mailboxes.Clear();
    drive.Write("EUDORA/EMPTY.MBX", "");
    request.mailboxes.Add("EMPTY", drive.Dos("EUDORA\\EMPTY.MBX"));
    ASSERT_TRUE(Import());
    EXPECT_EQ(percents.percents, std::vector<int>(percents.percents.size(), 100));
    EXPECT_EQ(Target("EMPTY"), "");
}

// Its owner may let the task go at any step: the copy goes too, every file
// opened is closed once, and an existing target replaced or appended to is
// as it was or whole.
TEST_F(MailboxImportTest, LeavingTheRunMidwayDeletesTheCopy) {
    AddMailbox("IN", "IN.MBX", {a, b, c});
    AddMailbox("OUT", "OUT.MBX", {a, b});
    const std::vector<std::string> eudoraFiles = drive.List("EUDORA");
    const std::string old = "OLD\r\n";
    for (const CollisionAnswer answer : {CollisionAnswer::replace, CollisionAnswer::append}) {
        request.collision = answer;
        const std::string whole =
            (answer == CollisionAnswer::append ? old + "\r\n" : std::string()) + a.converted +
            b.converted + c.converted;
        FaultFileSystem files(platform::HostFiles());
        for (int steps = 0; steps < 20; ++steps) {
            SCOPED_TRACE(steps);
            drive.Write("PROFILE/Mail/Eudora.sbd/IN", old);
            files.Reset();
            {
                ScopedFileSystem installed(files);
                const std::unique_ptr<mailbox::MailboxImportTask> task =
                    mailbox::StartMailboxImport(request);
                bool done = false;
                for (int i = 0; i < steps && !done; ++i)
                    ASSERT_TRUE(task->Step(done));
            }
            EXPECT_EQ(files.Calls(FsOperation::open) + files.Calls(FsOperation::create),
                      files.Calls(FsOperation::close));
            const std::string target = Target("IN");
            EXPECT_TRUE(target == old || target == whole) << target;
            ExpectNoCopyLeft(eudoraFiles);
        }
    }
    EXPECT_FALSE(outcome.failure);
}

struct FolderCase {
    const char* name;
    std::string setting;  // AutoReceiveAttachmentsDirectory; empty: none
    std::string folder;   // where the file is then found, below the drive
};

// A path of another machine is looked for by its file name in Eudora's
// attachment folder; the sink hears of every file found, rebuilt or not.
TEST_F(MailboxImportTest, FindsAttachmentsInTheEudoraAttachmentFolder) {
    drive.Write("FILES/report.doc", "from the settings");
    drive.Write("EUDORA/attach/report.doc", "from attach");
    const Message noted = {
        "From n Jan 9 09:03 1998\r\nS: n\r\n\r\n"
        "Attachment Converted: \"c:\\users\\ann\\appdata\\roaming\\eudora\\attach\\report.doc\"\r\n"
        "Attachment Converted: c:\\users\\ann\\missing.doc\r\n",
        ""};
    AddMailbox("IN", "IN.MBX", {noted});
    const std::vector<FolderCase> cases = {
        {"no setting", "", "EUDORA\\attach\\"},
        {"a DOS path", drive.Dos("FILES"), "FILES\\"},
        {"a host path", drive.Host("FILES"), "FILES\\"},
        {"a folder that does not exist", drive.Dos("NOWHERE"), "EUDORA\\attach\\"},
    };
    for (const FolderCase& test : cases) {
        SCOPED_TRACE(test.name);
        drive.Write("EUDORA/EUDORA.INI",
                    "[Settings]\r\nAutoReceiveAttachmentsDirectory=" + test.setting + "\r\n");
        RecordingSink sink;
        ASSERT_TRUE(ImportWithSink(&sink));
        EXPECT_EQ(sink.paths, std::vector<std::string>{drive.Dos(test.folder) + "report.doc"});
        EXPECT_EQ(Target("IN"),
                  "From n Jan  9 09:03:00 1998\r\nS: n\r\n\r\n"
                  "Original Eudora Attachment File: "
                  "c:\\users\\ann\\appdata\\roaming\\eudora\\attach\\report.doc\r\n"
                  "Original Eudora Attachment File NOT Found: c:\\users\\ann\\missing.doc\r\n");
    }
}

// Odd settings: binary bytes and lines longer than any buffer around the
// [Mappings] and [Settings] lines the run reads.
TEST_F(MailboxImportTest, UsesTheMappingsOfAnOddSettingsFile) {
    drive.Write("EUDORA/attach/a.doc", "doc");
    drive.Write("EUDORA/attach/b.xyz", "xyz");
    drive.Write("EUDORA/EUDORA.INI",
                std::string("\0\xff\x01 noise ") + std::string(9000, 'n') +
                    "\r\n[Mappings]\r\nboth=doc,MSWD,,application,msword\r\n" +
                    std::string(5000, '=') + "\r\nboth=xyz,,,\0\r\n[Settings]\r\n" +
                    "AutoReceiveAttachmentsDirectory=" + std::string(3000, 'd') + "\r\n");
    const Message rebuilt = {
        "From r Jan 9 09:03 1998\r\nContent-Type: multipart/mixed; boundary=XYZ\r\n\r\n"
        "Attachment converted: Q:\\a.doc\r\nAttachment converted: Q:\\b.xyz\r\n",
        ""};
    AddMailbox("IN", "IN.MBX", {rebuilt});
    ASSERT_TRUE(Import());
    const std::string out = Target("IN");
    EXPECT_NE(out.find("Content-Type: application/msword; name=\"a.doc\";"), std::string::npos);
    EXPECT_NE(out.find("Content-Type: application/octet-stream; name=\"b.xyz\";"),
              std::string::npos);
    EXPECT_EQ(AttachedFile(out, "a.doc"), "doc");
    EXPECT_EQ(AttachedFile(out, "b.xyz"), "xyz");
    EXPECT_FALSE(outcome.failure);
}

// A line naming the target itself would have the run read its own growing
// output forever: it is not attached. (Writes are limited so that a fault
// here cannot fill the disk.)
TEST_F(MailboxImportTest, NeverAttachesTheMailboxBeingWritten) {
    const std::string target = drive.Dos("PROFILE\\Mail\\Eudora.sbd\\IN");
    drive.Write("PROFILE/Mail/Eudora.sbd/IN", std::string(40000, 'o'));
    request.collision = CollisionAnswer::append;
    const Message rebuilt = {
        "From r Jan 9 09:03 1998\r\nContent-Type: multipart/mixed; boundary=XYZ\r\n\r\n"
        "Attachment converted: " +
            target + "\r\n",
        ""};
    AddMailbox("IN", "IN.MBX", {rebuilt});
    FaultFileSystem faults(platform::HostFiles());
    {
        ScopedFileSystem installed(faults);
        faults.FailCall(FsOperation::write, 100, platform::FsResult::diskFull, true);
        ASSERT_TRUE(Import());
    }
    EXPECT_NE(
        Target("IN").find("Original Eudora Attachment File NOT Found: " + target + "\r\n--XYZ--"),
        std::string::npos);
    EXPECT_FALSE(outcome.failure);
}

// Real data written by Eudora: every attachment it detached comes back as a
// base64 part that decodes to exactly the bytes of its file.
TEST_F(MailboxImportTest, RestoresTheAttachmentsOfARealEudoraMailbox) {
    const fs::path source = fs::path(PRIMPORT_SHARED_DIR) / "peers-data" / "eudora2unix-win71";
    if (!fs::exists(source / "In.mbx") || !fs::exists(source / "In.toc")) {
        GTEST_SKIP() << "no Eudora sample data at " << source;
    }
    const fs::path eudora = drive.Host("EUDORA");
    for (const char* name : {"In.mbx", "In.toc", "Eudora.ini"}) {
        fs::copy_file(source / name, eudora / name);
    }
    fs::copy(source / "attach", eudora / "attach");
    request.mailboxes.Add("In", drive.Dos("EUDORA\\In.mbx"));
    const std::vector<std::string> eudoraFiles = drive.List("EUDORA");
    RecordingSink sink;
    ASSERT_TRUE(ImportWithSink(&sink));
    EXPECT_FALSE(outcome.failure);
    ExpectNoCopyLeft(eudoraFiles);

    const std::vector<std::string> names = {"stevan_white", "Email Attachment Test",
                                            "tools.arlut.utexas.edugash2.htm"};
    std::vector<std::string> found;
    for (const std::string& name : names)
        found.push_back(drive.Dos("EUDORA\\attach\\") + name);
    EXPECT_EQ(sink.paths, found);

    const std::string out = Target("In");
    EXPECT_EQ(CountOf(out, "\r\nFrom ???@??? Mon Dec 13 18:45:29 2010\r\n") + 1, 5u);
    EXPECT_EQ(out.rfind("From ???@??? Mon Dec 13 18:45:29 2010\r\n", 0), 0u);
    EXPECT_EQ(CountOf(out, "Original Eudora Attachment File: "), names.size());
    EXPECT_EQ(CountOf(out, "NOT Found"), 0u);
    EXPECT_EQ(CountOf(out, core::Texts().attachmentKey), 0u);
    EXPECT_EQ(CountOf(out, "\r\n--8VKnE9k7k7imdYv5--\r\n"), 1u);
    EXPECT_EQ(CountOf(out, "\r\n--------------070000020307070606040409--\r\n"), 1u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string bytes = drive.Read("EUDORA/attach/" + name);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(AttachedFile(out, name), bytes);
    }
}

// ---- several jobs ----

// Answers each question from a table by mailbox name (cancel for one not
// in it), noting the questions and the threads that asked them.
class ScriptedPrompter : public core::CollisionPrompter {
  public:
    CollisionAnswer AskMailbox(std::string_view mailboxName, bool& sameAnswer) override {
        asked.emplace_back(mailboxName);
        threads.insert(std::this_thread::get_id());
        sameAnswer = false;
        const auto answer = answers.find(std::string(mailboxName));
        return answer == answers.end() ? CollisionAnswer::cancel : answer->second;
    }
    CollisionAnswer AskAddressBook(std::string_view /*fileName*/, bool& /*sameAnswer*/) override {
        return CollisionAnswer::cancel;
    }

    std::map<std::string, CollisionAnswer> answers;
    std::vector<std::string> asked;
    std::set<std::thread::id> threads;
};

std::string Described(const core::Failure& failure) {
    return std::to_string(failure.text) + " " + failure.argument + " " +
           std::to_string(static_cast<int>(failure.cause)) + "\n";
}

// All that an outcome says, a line for each item, for comparing runs.
std::string Described(const mailbox::MailboxImportOutcome& outcome) {
    std::string text = outcome.folderName + "\n";
    for (const core::MailboxReport& box : outcome.mailboxes) {
        text += box.name + " " + box.target + " " + box.source + " " +
                std::to_string(static_cast<int>(box.action)) + " " +
                std::to_string(box.appendedFrom.value_or(0)) + " " + std::to_string(box.messages) +
                " " + std::to_string(box.attachmentsEmbedded) + " " +
                std::to_string(box.attachmentsMissing) + " " + std::to_string(box.tableUnusable) +
                std::to_string(box.mixedLineEnds) + "\n";
    }
    for (const auto* failures : {&outcome.unreadableMailboxes, &outcome.unreadableAttachments}) {
        for (const core::Failure& failure : *failures)
            text += "passed over " + Described(failure);
    }
    for (const std::string& undone : outcome.appendsUndone)
        text += "undone " + undone + "\n";
    const mailbox::ModernCounts& m = outcome.modern;
    for (const uint64_t count :
         {m.html, m.enriched, m.flowed, m.utf8, m.charset, m.signedToMixed, m.lengthDropped,
          m.spaced, m.lineEnds, m.embedded, m.senderFilled, m.dateAdded})
        text += std::to_string(count) + " ";
    if (outcome.failure)
        text += "\nfailure " + Described(*outcome.failure);
    return text;
}

// Runs with workers: the outcome, the targets and the questions asked are
// those of a run of one job.
class ThreadedImportTest : public MailboxImportTest {
  protected:
    // Ten mailboxes in two folders: attachments found (one in other letter
    // case, which the workers look up in listings of their own) and
    // missing, targets replaced, appended to and skipped, one whose table
    // cannot be read.
    void ArrangeMailboxes() {
        drive.Write("EUDORA/attach/A.DOC", std::string(30000, 'a'));
        drive.Write("EUDORA/attach/B.TXT", "bee\r\n");
        const Message rebuilt = {
            "From r Jan 9 09:03 1998\r\nContent-Type: multipart/mixed; boundary=XYZ\r\n\r\n"
            "Attachment converted: C:\\EUDORA\\attach\\A.DOC\r\n"
            "Attachment converted: C:\\EUDORA\\attach\\GONE.DOC\r\n",
            ""};
        const Message noted = {
            "From n Jan 9 09:03 1998\r\nSubject: n\r\n\r\n"
            "Attachment Converted: c:\\eudora\\ATTACH\\b.txt\r\n",
            ""};
        AddMailbox("IN", "IN.MBX", {a, rebuilt, b});
        AddMailbox("OUT", "OUT.MBX", {noted, c});
        AddMailbox("TRASH", "TRASH.MBX", {a}, false);
        AddMailbox("REPLACED", "REPLACED.MBX", {b, c});
        AddMailbox("APPENDED", "APPENDED.MBX", {c, noted});
        AddMailbox("SKIPPED", "SKIPPED.MBX", {a});
        AddMailbox("UNREADABLE", "UNREADABLE.MBX", {b});
        AddMailbox("WORK\\ONE", "WORK.FOL/ONE.MBX", {rebuilt, a});
        AddMailbox("WORK\\TWO", "WORK.FOL/TWO.MBX", {noted});
        AddMailbox("WORK\\THREE", "WORK.FOL/THREE.MBX", std::vector<Message>(40, b));
        prompter.answers = {{"REPLACED", CollisionAnswer::replace},
                            {"APPENDED", CollisionAnswer::append},
                            {"SKIPPED", CollisionAnswer::skip},
                            {"WORK\\TWO", CollisionAnswer::append}};
        request.collision = CollisionAnswer::ask;
        request.prompter = &prompter;
        request.passOverUnreadable = true;
        // With workers, the mailboxes read through tables are cut at every
        // entry, some parts too large for a worker's buffer.
        request.cut = {0, 1, 256};
        faults.FailAccessTo(drive.Dos("EUDORA\\UNREADABLE.toc"), platform::FsResult::accessDenied);
    }

    // The profile's mail directory as before every run: the existing
    // targets that the questions are about.
    void ResetProfile() {
        fs::remove_all(drive.Host("PROFILE/Mail"));
        drive.MakeDirectory("PROFILE/Mail");
        for (const char* existing : {"REPLACED", "APPENDED", "SKIPPED", "WORK.sbd/TWO"})
            drive.Write(std::string("PROFILE/Mail/Eudora.sbd/") + existing, "OLD\r\n");
        prompter.asked.clear();
        prompter.threads.clear();
    }

    struct Result {
        bool imported = false;
        std::string outcome;
        std::vector<std::string> found;  // attachment files, as the sink heard of them
        std::map<std::string, std::string> files;
        std::vector<std::string> asked;
    };

    Result ImportWith(unsigned jobs) {
        ResetProfile();
        request.jobs = jobs;
        RecordingSink sink;
        Result result;
        {
            ScopedFileSystem installed(faults);
            result.imported = ImportWithSink(&sink);
        }
        result.outcome = Described(outcome);
        result.found = sink.paths;
        result.files = testing_support::FilesBelow(drive.Host("PROFILE/Mail"));
        result.asked = prompter.asked;
        return result;
    }

    // A generated mailbox read through its table (attachments found and
    // missing, separators that fail the rules, lines longer than a buffer),
    // then a small one after it.
    void ArrangeCutMailbox(uint64_t seed) {
        testing_support::WriteTableMailbox(drive, seed, "BIG");
        request.mailboxes.Clear();
        request.mailboxes.Add("BIG", drive.Dos("EUDORA\\BIG.MBX"));
        AddMailbox("AFTER", "AFTER.MBX", {a, b});
    }

    // A target's path below the mail directory, as FilesBelow names it.
    std::string RelativeTarget(std::string target) const {
        const std::string root = drive.Dos("PROFILE\\Mail\\");
        EXPECT_EQ(target.rfind(root, 0), 0u) << target;
        target.erase(0, root.size());
        std::replace(target.begin(), target.end(), '\\', '/');
        return target;
    }

    ScriptedPrompter prompter;
    FaultFileSystem faults{platform::HostFiles()};
};

TEST_F(ThreadedImportTest, EveryNumberOfJobsGivesWhatOneJobGives) {
    ArrangeMailboxes();
    for (const bool modern : {false, true}) {
        SCOPED_TRACE(modern ? "modern" : "default");
        request.modern = modern;
        const Result one = ImportWith(1);
        ASSERT_TRUE(one.imported);
        EXPECT_EQ(one.asked,
                  (std::vector<std::string>{"REPLACED", "APPENDED", "SKIPPED", "WORK\\TWO"}));
        EXPECT_EQ(outcome.unreadableMailboxes.size(), 1u);
        EXPECT_EQ(one.files.at("Eudora.sbd/SKIPPED"), "OLD\r\n");
        EXPECT_NE(std::find(one.found.begin(), one.found.end(), "c:\\eudora\\ATTACH\\b.txt"),
                  one.found.end());
        for (const unsigned jobs : {2u, 4u, 16u}) {
            SCOPED_TRACE("jobs " + std::to_string(jobs));
            const Result many = ImportWith(jobs);
            EXPECT_TRUE(many.imported);
            EXPECT_EQ(many.outcome, one.outcome);
            EXPECT_EQ(many.found, one.found);
            EXPECT_EQ(many.files, one.files);
            EXPECT_EQ(many.asked, one.asked);
            // The questions are the caller's: the wizard's window asks them.
            EXPECT_EQ(prompter.threads, std::set<std::thread::id>{std::this_thread::get_id()});
        }
    }
}

// A run that ends at a question while later mailboxes' tables are being
// checked ends where a run of one job ends: nothing after is asked about,
// reported or written, and no temporary file is left.
TEST_F(ThreadedImportTest, ARunCancelledAtAQuestionEndsWhereOneJobEnds) {
    ArrangeMailboxes();
    prompter.answers["APPENDED"] = CollisionAnswer::cancel;
    const Result one = ImportWith(1);
    ASSERT_FALSE(one.imported);
    EXPECT_EQ(one.asked, (std::vector<std::string>{"REPLACED", "APPENDED"}));
    for (const unsigned jobs : {4u, 16u}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        const Result many = ImportWith(jobs);
        EXPECT_FALSE(many.imported);
        EXPECT_EQ(many.outcome, one.outcome);
        EXPECT_EQ(many.files, one.files);
        EXPECT_EQ(many.asked, one.asked);
        for (const auto& [path, bytes] : many.files)
            EXPECT_EQ(path.find(".primport-"), std::string::npos) << path;
    }
}

// Mailboxes cut at every entry of their tables (parts converted ahead on
// workers, or by the writer where their output outgrows a worker's buffer
// or the writer gets there first), and into larger parts: targets, outcome
// and the attachment files heard of are those of the run that cuts
// nothing, at every number of jobs.
TEST_F(ThreadedImportTest, ACutMailboxComesOutAsWhenItIsNotCut) {
    const mailbox::CutSizes cuts[] = {
        {0, 1, 1 << 20}, {0, 1, 4096}, {0, 1, 16}, {0, 3000, 1 << 16}};
    for (uint64_t seed = 0; seed < 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ArrangeCutMailbox(0xC075 + seed);
        for (const bool modern : {false, true}) {
            SCOPED_TRACE(modern ? "modern" : "default");
            request.modern = modern;
            request.cut = {};
            const Result whole = ImportWith(1);
            ASSERT_TRUE(whole.imported) << whole.outcome;
            for (const mailbox::CutSizes& cut : cuts) {
                SCOPED_TRACE("parts of " + std::to_string(cut.partInput) + ", buffers of " +
                             std::to_string(cut.partBuffer));
                request.cut = cut;
                for (const unsigned jobs : {2u, 4u, 16u}) {
                    SCOPED_TRACE("jobs " + std::to_string(jobs));
                    const Result cutRun = ImportWith(jobs);
                    EXPECT_TRUE(cutRun.imported);
                    EXPECT_EQ(cutRun.outcome, whole.outcome);
                    EXPECT_EQ(cutRun.found, whole.found);
                    EXPECT_EQ(cutRun.files, whole.files);
                    if (HasFailure())
                        return;
                }
            }
        }
    }
}

// Raises SIGINT, as Ctrl+C does, at the nth read from now.
class InterruptingFileSystem : public testing_support::ForwardingFileSystem {
  public:
    InterruptingFileSystem(FileSystem& target, size_t n) : ForwardingFileSystem(target), n_(n) {}
    FsResult Read(FileHandle handle, void* buffer, size_t count, size_t& transferred) override {
        if (++reads_ == n_)
            std::raise(SIGINT);
        return ForwardingFileSystem::Read(handle, buffer, count, transferred);
    }

  private:
    const size_t n_;
    std::atomic<size_t> reads_{0};
};

// Ctrl+C at any read while mailboxes are cut: the run stops, no temporary
// file stays, every target is whole or was never made, and none after one
// that was not.
TEST_F(ThreadedImportTest, AnInterruptWhileMailboxesAreCutLeavesNoTemporaryFile) {
    struct sigaction previous;
    sigaction(SIGINT, nullptr, &previous);
    platform::InstallInterruptHandler();
    ArrangeCutMailbox(0xC075);
    request.cut = {0, 1, 4096};
    const Result whole = ImportWith(1);
    ASSERT_TRUE(whole.imported);
    for (size_t n = 1;; n += 7) {
        SCOPED_TRACE("read " + std::to_string(n));
        platform::ForgetInterrupt();
        ResetProfile();
        request.jobs = 4;
        InterruptingFileSystem interrupting(platform::HostFiles(), n);
        bool imported = false;
        {
            ScopedFileSystem installed(interrupting);
            imported = Import();
        }
        const bool interrupted = platform::InterruptRequested();
        platform::ForgetInterrupt();
        EXPECT_NE(imported, interrupted);
        const std::map<std::string, std::string> files =
            testing_support::FilesBelow(drive.Host("PROFILE/Mail"));
        for (const auto& [path, bytes] : files) {
            EXPECT_EQ(path.find(".primport-"), std::string::npos) << path;
            if (whole.files.count(path) != 0 && !bytes.empty()) {
                EXPECT_EQ(bytes, whole.files.at(path)) << path;
            }
        }
        // Nothing after a mailbox that was not placed is.
        if (files.count("Eudora.sbd/BIG") == 0) {
            EXPECT_EQ(files.count("Eudora.sbd/AFTER"), 0u);
        }
        if (!interrupted || HasFailure())
            break;
    }
    sigaction(SIGINT, &previous, nullptr);
}

// A disk that fills up at any write: the first mailbox in the list that
// could not be written is the failure; every one before it is whole, none
// after it is written, and no temporary file is left.
TEST_F(ThreadedImportTest, AFullDiskPlacesNothingAfterTheFirstFailure) {
    ArrangeMailboxes();
    ResetProfile();
    const std::map<std::string, std::string> before =
        testing_support::FilesBelow(drive.Host("PROFILE/Mail"));
    const Result whole = ImportWith(1);
    ASSERT_TRUE(whole.imported);
    for (size_t n = 1;; n += 3) {
        SCOPED_TRACE("write " + std::to_string(n));
        faults.Reset();
        faults.FailAccessTo(drive.Dos("EUDORA\\UNREADABLE.toc"), platform::FsResult::accessDenied);
        faults.FailCall(FsOperation::write, n, platform::FsResult::diskFull, true);
        const Result full = ImportWith(4);
        if (full.imported) {
            EXPECT_EQ(full.files, whole.files);
            return;
        }
        ASSERT_TRUE(outcome.failure);
        SCOPED_TRACE(full.outcome);
        std::set<std::string> reported;
        for (const core::MailboxReport& box : outcome.mailboxes) {
            const std::string path = RelativeTarget(box.target);
            reported.insert(path);
            const auto written = full.files.find(path);
            const std::string bytes = written == full.files.end() ? "" : written->second;
            if (box.action != core::TargetAction::notWritten) {
                EXPECT_EQ(bytes, whole.files.at(path)) << path;
                continue;
            }
            EXPECT_EQ(&box, &outcome.mailboxes.back()) << "nothing after the failure is reported";
            EXPECT_EQ(*outcome.failure, (core::Failure{TextId::kMailboxDiskError, box.name}));
            EXPECT_EQ(bytes, before.count(path) ? before.at(path) : "") << path;
        }
        for (const auto& [path, bytes] : full.files) {
            EXPECT_EQ(path.find(".primport-"), std::string::npos) << path;
            if (reported.count(path) != 0)
                continue;
            // Only the folders' empty mailboxes are made before a mailbox.
            EXPECT_EQ(bytes, before.count(path) ? before.at(path) : "") << path;
        }
    }
}

}  // namespace
