// The demo and the real Eudora sample (its dates moved to the 1st to the 5th)
// imported by the built program in both forms, and read back as the mail
// readers of today find messages: every separator in asctime's form, the day
// padded to two places with a blank (NeoMutt and GNU mailutils drop, merge or
// refuse what is not), one per message; and the modern form counted by GNU
// mailutils itself. mailutils reads no CR LF mailbox and wants an empty line
// before each separator, so the default form gets only the strict check.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <string_view>

#include "tests/support/program_runner.h"
#include "tests/support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDrive;

// Messages per mailbox file below the mail directory; any other file holds none.
using Counts = std::map<std::string, int>;

struct Archive {
    const char* name;
    const char* mailDirectory;  // below the drive root
    Counts counts;
};

const Archive kDemo{"demo",
                    "Quillpost/Users/demo/Mail",
                    {{"Eudora.sbd/In", 2},
                     {"Eudora.sbd/Out", 1},
                     {"Eudora.sbd/Work.sbd/Projects", 1},
                     {"Eudora.sbd/Work.sbd/Archive.sbd/Budget", 1}}};
const Archive kRealSample{"real sample", "BOB/Mail", {{"Eudora.sbd/In", 5}}};

const fs::path kRealFolder = PRIMPORT_SHARED_DIR "/peers-data/eudora2unix-win71";

// "From sender [Www ]Mmm dd hh:mm:ss yyyy", the day padded with a blank.
const std::regex kAsctimeSeparator(
    "From (\"[^\"]*\"|[^ \"]+) ((Mon|Tue|Wed|Thu|Fri|Sat|Sun) )?"
    "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) ( [1-9]|[12][0-9]|3[01]) "
    "([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9] [0-9]{4}\r?");

// The separators of a mailbox file, each checked; -1 when one is not in
// asctime's form.
int StrictSeparatorCount(const std::string& bytes, std::string& bad) {
    int count = 0;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string line = bytes.substr(start, end - start);
        start = end + 1;
        if (!line.starts_with("From "))
            continue;
        if (!std::regex_match(line, kAsctimeSeparator)) {
            bad = line;
            return -1;
        }
        ++count;
    }
    return count;
}

std::string ReadFile(const fs::path& path) {
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            bytes.append(chunk, got);
        std::fclose(file);
    }
    return bytes;
}

// What mailutils' messages(1) counts in a mailbox; -1 when it refuses it.
int MailutilsCount(const fs::path& path) {
    const std::string command = "messages -q '" + path.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char text[64] = {};
    const size_t got = std::fread(text, 1, sizeof text - 1, pipe);
    const int status = pclose(pipe);
    if (status != 0 || got == 0)
        return -1;
    return std::atoi(text);
}

bool HasMailutils() {
    return std::system("command -v messages >/dev/null 2>&1") == 0;
}

struct ReaderCase {
    const Archive* archive;
    bool modern;
};

void PrintTo(const ReaderCase& c, std::ostream* out) {
    *out << c.archive->name << (c.modern ? ", modern form" : ", default form");
}

class MailReadersTest : public ::testing::TestWithParam<ReaderCase> {
  protected:
    // Lays out the archive and imports it; false (with a skip) when the
    // real sample is not there.
    bool Import() {
        if (GetParam().archive == &kDemo) {
            fs::copy(PRIMPORT_SOURCE_DIR "/demo/drive-c", drive.root(),
                     fs::copy_options::recursive);
        } else if (!LayOutRealSample()) {
            return false;
        }
        const std::string options = GetParam().modern ? "--modern " : "";
        const testing_support::Outcome outcome = testing_support::RunScriptAlone(
            drive,
            testing_support::ProgramScript(drive, options + "-c -eSrc 'C:\\EUDORA' -fldr Eudora"));
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        return outcome.status == 0;
    }

    // The real folder with each separator's day moved to the 1st to the
    // 5th, written as Eudora writes it ("Dec 05"), so the table's offsets
    // still hold.
    bool LayOutRealSample() {
        if (!fs::exists(kRealFolder / "In.mbx"))
            return false;
        fs::copy(kRealFolder, drive.Host("EUDORA"), fs::copy_options::recursive);
        for (const auto& entry : fs::recursive_directory_iterator(drive.Host("EUDORA")))
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
        std::string mailbox = drive.Read("EUDORA/In.mbx");
        const std::string date = "From ???@??? Mon Dec 13 ";
        int day = 1;
        for (size_t at = mailbox.find(date); at != std::string::npos;
             at = mailbox.find(date, at + 1)) {
            mailbox.replace(at + date.size() - 3, 2, "0" + std::to_string(day++));
        }
        EXPECT_EQ(day, 6);
        drive.Write("EUDORA/In.mbx", mailbox);
        drive.Write("WINDOWS/lmvd.ini",
                    "[Users]\r\nBob=C:\\BOB\r\n[Users Additional Info]\r\nCurrentUser=Bob\r\n");
        drive.Write("BOB/prefs.js", "user_pref(\"a\", 1);\r\n");
        drive.MakeDirectory("BOB/Mail");
        return true;
    }

    // Each mailbox file written below the mail directory, by its path there.
    std::map<std::string, fs::path> Mailboxes() const {
        std::map<std::string, fs::path> files;
        const fs::path root = drive.Host(GetParam().archive->mailDirectory);
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_regular_file())
                files[entry.path().lexically_relative(root).generic_string()] = entry.path();
        }
        return files;
    }

    int Expected(const std::string& relative) const {
        const Counts& counts = GetParam().archive->counts;
        const auto found = counts.find(relative);
        return found == counts.end() ? 0 : found->second;
    }

    TempDrive drive;
};

TEST_P(MailReadersTest, EverySeparatorIsInAsctimeForm) {
    if (!Import())
        GTEST_SKIP() << "the real Eudora folder of the peers' data is not there";
    const std::map<std::string, fs::path> files = Mailboxes();
    for (const auto& [relative, count] : GetParam().archive->counts)
        EXPECT_TRUE(files.contains(relative)) << relative;
    for (const auto& [relative, path] : files) {
        std::string bad;
        EXPECT_EQ(StrictSeparatorCount(ReadFile(path), bad), Expected(relative))
            << relative << (bad.empty() ? "" : ": " + bad);
    }
}

// The modern form, read by GNU mailutils.
class MailutilsTest : public MailReadersTest {};

TEST_P(MailutilsTest, FindsEveryMessageOfTheModernForm) {
    if (!HasMailutils())
        GTEST_SKIP() << "GNU mailutils is not installed";
    if (!Import())
        GTEST_SKIP() << "the real Eudora folder of the peers' data is not there";
    for (const auto& [relative, path] : Mailboxes()) {
        if (fs::file_size(path) != 0) {
            EXPECT_EQ(MailutilsCount(path), Expected(relative)) << relative;
        }
    }
}

std::string CaseName(const ::testing::TestParamInfo<ReaderCase>& info) {
    return std::string(info.param.archive == &kDemo ? "Demo" : "RealSample") +
           (info.param.modern ? "Modern" : "Default");
}

INSTANTIATE_TEST_SUITE_P(Archives, MailReadersTest,
                         ::testing::Values(ReaderCase{&kDemo, false}, ReaderCase{&kDemo, true},
                                           ReaderCase{&kRealSample, false},
                                           ReaderCase{&kRealSample, true}),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Archives, MailutilsTest,
                         ::testing::Values(ReaderCase{&kDemo, true},
                                           ReaderCase{&kRealSample, true}),
                         CaseName);

}  // namespace
