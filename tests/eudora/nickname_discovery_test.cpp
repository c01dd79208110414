/*
 * Checks the search for nickname files below a Eudora root directory, using real files on a
 * temporary drive. The fixture points a catalogue at the drive's EUDORA directory, each test lays
 * out its files, and Discover runs the search and returns the catalogue's list as pairs of name
 * and path. The list and the sink are two outputs of one search, so Discover compares them on each
 * run. A test that needs another root changes rootDir before it calls Discover.
 */
#include "eudora/nickname_discovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/resources.h"
#include "core/sinks.h"
#include "core/text_ids.h"
#include "eudora/eudora_catalogue.h"
#include "platform/code_page.h"
#include "tests/addressbook/address_book_testing.h"
#include "tests/support/temp_drive.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

class RecordingSink : public core::NicknameFileSink {
  public:
    // The name arrives as a view, so it is copied into a string that stays valid after the call.
    void OnNicknameFile(std::string_view displayName) override { names.emplace_back(displayName); }
    std::vector<std::string> names;
};

class NicknameDiscoveryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::LoadProgramResources();
        // The usual root ends in a backslash, and the tests append file names to it directly.
        catalogue.rootDir = drive.Dos("EUDORA") + "\\";
        drive.MakeDirectory("EUDORA");
    }

    // Runs the discovery; the entries in the order found, after checking
    // that the sink heard the same names in the same order.
    Entries Discover() {
        RecordingSink sink;
        eudora::ListNicknameFiles(catalogue, sink);
        Entries entries;
        std::vector<std::string> names;
        const core::StringPairList& list = catalogue.nicknameFileList;
        for (size_t i = 0; i < list.Count(); ++i) {
            entries.emplace_back(list.NameAt(i), list.ValueAt(i));
            names.push_back(list.NameAt(i));
        }
        EXPECT_EQ(sink.names, names);
        return entries;
    }

    // For results whose order a test leaves open. Pairs compare by name and then by path, byte by
    // byte, so upper case comes first and "Work" stands before "a.b".
    static Entries Sorted(Entries entries) {
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    testing_support::TempDrive drive;
    eudora::EudoraCatalogue catalogue;
};

TEST_F(NicknameDiscoveryTest, TheMainFileAlone) {
    drive.Write("EUDORA/nndbase.txt", "alias a a@h1\r\n");
    // An entry left from before must be gone afterwards: the search rebuilds the list and does not
    // append to it.
    catalogue.nicknameFileList.Add("stale", "C:\\OLD.TXT");
    EXPECT_EQ(Discover(), (Entries{{"Nickname", drive.Dos("EUDORA\\nndbase.txt")}}));
}

TEST_F(NicknameDiscoveryTest, TheNicknameDirectory) {
    drive.Write("EUDORA/nndbase.txt", "");
    drive.Write("EUDORA/Nickname/Family.txt", "");
    drive.Write("EUDORA/Nickname/Work.TXT", "");
    drive.Write("EUDORA/Nickname/notes.text", "");
    drive.Write("EUDORA/Nickname/a.b.txt", "");
    drive.Write("EUDORA/Nickname/Nickname.txt", "");
    drive.MakeDirectory("EUDORA/Nickname/folder.txt");
    const Entries entries = Discover();
    // Stops here on an empty list, since front() and begin() + 1 below need at least one entry.
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front(),
              (std::pair<std::string, std::string>("Nickname", drive.Dos("EUDORA\\nndbase.txt"))));
    const std::string dir = drive.Dos("EUDORA\\Nickname\\");
    // Only the main file has a fixed place, the first. Of the names, just the last extension is
    // cut, so a.b.txt is listed as "a.b"; notes.text and the directory folder.txt are left out.
    EXPECT_EQ(Sorted(Entries(entries.begin() + 1, entries.end())),
              (Entries{{"Family", dir + "Family.txt"},
                       {"Nickname", dir + "Nickname.txt"},
                       {"Work", dir + "Work.TXT"},
                       {"a.b", dir + "a.b.txt"}}));
    std::string path;
    // Two entries are now called "Nickname". The lookup by name must give the main file, which
    // works because it was listed first.
    ASSERT_TRUE(catalogue.nicknameFileList.FindByName("Nickname", path));
    EXPECT_EQ(path, drive.Dos("EUDORA\\nndbase.txt"));
}

TEST_F(NicknameDiscoveryTest, JapaneseFilesAreFoundByTheirCodePage932Names) {
    drive.Write("EUDORA/Eudora ニックネーム", "alias a a@h1\r\n");
    drive.Write("EUDORA/電子メールニックネーム", "alias b b@h1\r\n");
    const std::string pro = core::LoadText(core::TextId::kFirstForeignNicknameFile);
    const std::string lite = core::LoadText(core::TextId::kFirstForeignNicknameFile + 1);
    ASSERT_EQ(platform::ToUtf8(pro, platform::CodePage::shiftJis932), "Eudora ニックネーム");
    const std::string root = catalogue.rootDir;
    // The resource names are code page 932 bytes, yet the listed paths carry the names in UTF-8.
    EXPECT_EQ(Discover(), (Entries{{"Japanese Pro Nicknames", root + "Eudora ニックネーム"},
                                   {"Japanese Lite Nicknames", root + "電子メールニックネーム"}}));
    // The code page is recognised from either spelling of the name, the 932 bytes or UTF-8.
    for (const std::string& name : {pro, lite, std::string("Eudora ニックネーム")}) {
        EXPECT_EQ(eudora::NicknameTextCodePage(root + name), platform::CodePage::shiftJis932);
    }
    EXPECT_EQ(eudora::NicknameTextCodePage(root + "nndbase.txt"), platform::CodePage::windows1252);
}

TEST_F(NicknameDiscoveryTest, NothingToFind) {
    drive.MakeDirectory("EUDORA/nndbase.txt");  // a directory is no nickname file
    drive.Write("EUDORA/Nickname", "a file where the directory would be");
    catalogue.nicknameFileList.Add("stale", "C:\\OLD.TXT");
    EXPECT_EQ(Discover(), Entries{});
    catalogue.rootDir = drive.Dos("MISSING");
    EXPECT_EQ(Discover(), Entries{});
}

TEST_F(NicknameDiscoveryTest, ARootWithoutItsBackslash) {
    drive.Write("EUDORA/nndbase.txt", "");
    drive.Write("EUDORA/Nickname/Family.txt", "");
    // The search must supply the missing separator, for the main file as well as for the
    // directory.
    catalogue.rootDir = drive.Dos("EUDORA");
    EXPECT_EQ(Discover(), (Entries{{"Nickname", drive.Dos("EUDORA\\nndbase.txt")},
                                   {"Family", drive.Dos("EUDORA\\Nickname\\Family.txt")}}));
}

TEST_F(NicknameDiscoveryTest, NoEudoraDirectoryFindsNothing) {
    // The file lies at the top of the drive, so it must not turn up when the root is empty.
    drive.Write("nndbase.txt", "");
    catalogue.rootDir.clear();
    EXPECT_EQ(Discover(), Entries{});
}

}  // namespace
