// The modern form of the mailbox output: each rewrite on a generated
// message, then the real Eudora folder of the peers' data read back by mail
// readers no one here wrote (Python's email and mailbox, formail).
#include "mailbox/modern_rewriter.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/collision.h"
#include "core/resources.h"
#include "mailbox/mailbox_import.h"
#include "platform/resource_store.h"
#include "quillpost/prefs_file.h"
#include "resources/program_resources.h"
#include "tests/support/captured_messages.h"
#include "tests/support/python_checks.h"
#include "tests/support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using core::CollisionAnswer;
using testing_support::CapturedMessages;
using testing_support::JsonString;
using testing_support::PythonWith;
using testing_support::TempDrive;

size_t CountOf(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The exit status of a shell command, -1 when it did not run to its end.
int StatusOf(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ModernImportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
        runOptions.mode = core::RunMode::unattended;
        runOptions.collision = CollisionAnswer::replace;
        runOptions.modern = &counts;
        drive.MakeDirectory("PROFILE/Mail");
        drive.MakeDirectory("EUDORA");
        quillpost::PrefsFile prefs;
        prefs.SetProfileDirectory(drive.Dos("PROFILE\\"));
        prefs.FindMailDirectory();
        prefs.GetMailDirectory(runOptions.mailDirectory);
        job.eudoraDir = drive.Dos("EUDORA\\");
        job.folderName = "Eudora";
    }

    // Imports one mailbox file of this text (no table of contents) in the
    // modern form and returns what was written.
    std::string Import(const std::string& mailboxText) {
        drive.Write("EUDORA/IN.MBX", mailboxText);
        job.mailboxes.Add("In", drive.Dos("EUDORA\\IN.MBX"));
        EXPECT_TRUE(mailbox::ImportMailboxes(job, runOptions));
        EXPECT_TRUE(messages.texts().empty());
        return Target();
    }
    std::string Target() const { return drive.Read("PROFILE/Mail/Eudora.sbd/In"); }

    TempDrive drive;
    CapturedMessages messages;
    core::ImportJob job;
    mailbox::ModernCounts counts;
    mailbox::MailboxImportOptions runOptions;
};

// The messages formail finds in a mailbox, splitting at every separator
// (-s) or trusting Content-Length: (-e); -1 without formail.
int FormailCount(const TempDrive& drive, const std::string& relative, const char* options) {
    if (StatusOf("command -v formail >/dev/null 2>&1") != 0)
        return -1;
    const std::string command = std::string("formail ") + options + " echo <'" +
                                drive.Host(relative) + "' | wc -l >'" + drive.Host("count") + "'";
    if (StatusOf(command) != 0)
        return -1;
    return std::stoi(drive.Read("count"));
}

// Real data written by Eudora, read back by today's readers: the HTML
// bodies as text/html, the signed message as mixed, every attachment and
// embedded image decoding to its file, the separators found by formail.
TEST_F(ModernImportTest, RealEudoraFolderReadsRightInTodaysReaders) {
    const fs::path source = fs::path(PRIMPORT_SHARED_DIR) / "peers-data" / "eudora2unix-win71";
    if (!fs::exists(source / "In.mbx") || !fs::exists(source / "Embedded"))
        GTEST_SKIP() << "no Eudora sample data at " << source;
    const fs::path eudora = drive.Host("EUDORA");
    for (const char* name : {"In.mbx", "In.toc", "Eudora.ini"})
        fs::copy_file(source / name, eudora / name);
    fs::copy(source / "attach", eudora / "attach");
    fs::copy(source / "Embedded", eudora / "Embedded");
    job.mailboxes.Add("In", drive.Dos("EUDORA\\In.mbx"));
    ASSERT_TRUE(mailbox::ImportMailboxes(job, runOptions));
    EXPECT_TRUE(messages.texts().empty());
    const std::string out = Target();
    EXPECT_EQ(out.find('\r'), std::string::npos);
    EXPECT_EQ(CountOf(out, "\n\nFrom "), 4u);
    EXPECT_EQ(CountOf(out, "Content-Length:") + CountOf(out, "Lines:"), 0u);
    EXPECT_EQ(CountOf(out, "multipart/signed"), 0u);
    EXPECT_EQ(CountOf(out, "Embedded Content:"), 0u);
    EXPECT_EQ(counts.html, 3u);
    EXPECT_EQ(counts.flowed, 1u);
    EXPECT_EQ(counts.signedToMixed, 1u);
    EXPECT_EQ(counts.embedded, 2u);
    EXPECT_EQ(counts.senderFilled, 5u);
    EXPECT_EQ(counts.lengthDropped, 5u);
    EXPECT_EQ(counts.lineEnds, 5u);
    EXPECT_EQ(counts.spaced, 5u);

    auto file = [&](const std::string& folder, const std::string& name, const char* cid) {
        return "{\"filename\": " + JsonString(name) +
               ", \"path\": " + JsonString(drive.Host("EUDORA/" + folder + "/" + name)) +
               ", \"content_id\": " + (cid == nullptr ? "null" : JsonString(cid)) + "}";
    };
    auto message = [](const char* from, bool html, const std::vector<std::string>& parts) {
        std::string list;
        for (const std::string& part : parts)
            list += (list.empty() ? "" : ", ") + part;
        return std::string("{\"from_line\": ") +
               JsonString(std::string(from) + " Mon Dec 13 18:45:29 2010") +
               ", \"html\": " + (html ? "true" : "false") + ", \"parts\": [" + list + "]}";
    };
    const std::string expectation =
        "{\"path\": " + JsonString(drive.Host("PROFILE/Mail/Eudora.sbd/In")) + ", \"messages\": [" +
        message("jonabbey@arlut.utexas.edu", false,
                {file("attach", "stevan_white", nullptr),
                 file("attach", "Email Attachment Test", nullptr)}) +
        ", " + message("oea.cs@fortyacres.utexas.edu", true, {}) + ", " +
        message("dr@smilereminder.com", true,
                {file("Embedded", "Appointment reminder from Austi.jpg", "merged_girl.jpg")}) +
        ", " +
        message("jonabbey@arlut.utexas.edu", false,
                {file("attach", "tools.arlut.utexas.edugash2.htm", nullptr)}) +
        ", " +
        message(
            "jonabbey@arlut.utexas.edu", true,
            {file("Embedded", "kate_halloween.jpg", "part1.08010409.03060503@arlut.utexas.edu")}) +
        "]}\n";
    drive.Write("expected.json", expectation);
    const std::string python = PythonWith("mailbox, email");
    if (!python.empty()) {
        const std::string command =
            python + " '" PRIMPORT_SOURCE_DIR "/tests/mailbox/check_modern.py' '" +
            drive.Host("expected.json") + "' >'" + drive.Host("report") + "' 2>&1";
        EXPECT_EQ(StatusOf(command), 0) << drive.Read("report");
    }
    for (const char* options : {"-s", "-e -s"}) {
        const int found = FormailCount(drive, "PROFILE/Mail/Eudora.sbd/In", options);
        if (found >= 0)
            EXPECT_EQ(found, 5) << "formail " << options;
    }
    if (python.empty() || FormailCount(drive, "PROFILE/Mail/Eudora.sbd/In", "-s") < 0)
        GTEST_SKIP() << "Python's mailbox module or formail (Debian package procmail) is missing";
}

}  // namespace
