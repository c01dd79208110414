/*
 * Checks how a map from file extensions to MIME types is filled from the [Mappings] section of a
 * settings file and how it answers lookups. Load writes the given text to a temporary drive and
 * reads it into a new map, and TypeOf turns a lookup into a string that can be compared, with "-"
 * for no answer. Message texts are captured along the way, so two of the tests can also require
 * that loading stays silent.
 */
#include "mailbox/mime_type_map.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/resources.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/captured_messages.h"
#include "tests/support/temp_drive.h"

namespace {

using mailbox::MimeTypeMap;
using testing_support::CapturedMessages;
using testing_support::TempDrive;

class MimeTypeMapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
    }

    // Loads ini as the settings file and returns the map.
    MimeTypeMap Load(const std::string& ini) {
        // The file is written with a slash path and loaded through its DOS form; both name the
        // same file, and each call replaces the previous text.
        drive.Write("EUDORA/EUDORA.INI", ini);
        MimeTypeMap map;
        map.LoadMimeMappings(drive.Dos("EUDORA\\EUDORA.INI"));
        return map;
    }

    // The type of an extension, or "-" when there is none.
    static std::string TypeOf(const MimeTypeMap& map, const std::string& extension) {
        std::string type;
        // The return value decides, not the content of type, so whatever a failed lookup leaves in
        // the string does not matter.
        return map.LookupMimeType(extension, type) ? type : "-";
    }

    TempDrive drive;
    CapturedMessages messages;
};

// One settings text with the lookups to try on it. A type of "-" states that the extension must
// have no answer, which is how ignored lines are tested.
struct MappingCase {
    const char* name;
    std::string ini;
    std::vector<std::pair<std::string, std::string>> expected;  // extension, type or "-"
};

TEST_F(MimeTypeMapTest, ReadsTheMappingsSectionByItsRules) {
    // A line reads key=extension,field,field,type,subtype, and the two middle fields do not affect
    // the result: "both=pdf,,,application,pdf" gives application/pdf. The key "in" is skipped in
    // any case and spacing, but "ini" is not, so the whole key is compared. An empty type or
    // subtype yields no entry. A "[" ends the section unless an equals sign comes before it.
    const std::vector<MappingCase> cases = {
        {"plain line",
         "[Mappings]\r\nboth=xyz,AAAA,BBBB,application,x-xyz\r\n",
         {{"xyz", "application/x-xyz"}}},
        {"empty creator and type fields",
         "[Mappings]\r\nboth=doc,MSWD,,application,msword\r\nboth=pdf,,,application,pdf\r\n",
         {{"doc", "application/msword"}, {"pdf", "application/pdf"}}},
        {"incoming-only lines are ignored, however written",
         "[Mappings]\r\nin=xyz,A,B,application,x-xyz\r\n  IN = abc,A,B,text,plain\r\n"
         "ini=ini,A,B,text,plain\r\n",
         {{"xyz", "-"}, {"abc", "-"}, {"ini", "text/plain"}}},
        {"a later line replaces an earlier one",
         "[Mappings]\r\nboth=tga,8BIM,TPIC,image,x-one\r\nout=tga,GKON,TARG,image,x-two\r\n",
         {{"tga", "image/x-two"}}},
        {"missing or empty fields",
         "[Mappings]\r\nboth=xls,XCEL,XLC3,,\r\nboth=aaa,A,B,application\r\nboth=bbb,A\r\n"
         "both=,A,B,text,plain\r\nnothing here\r\n",
         {{"xls", "-"}, {"aaa", "-"}, {"bbb", "-"}, {"", "-"}}},
        {"white space around the fields",
         "[Mappings]\r\n\tboth=  wav \t,SCPL,WAVE,  audio,microsoft-wave \t\r\n",
         {{"wav", "audio/microsoft-wave"}}},
        {"section name in any case, with blanks, LF line ends",
         "[Settings]\nboth=zip,A,B,wrong,before\n  [ mAPPINGS ]  \nboth=zip,A,B,application,zip\n",
         {{"zip", "application/zip"}}},
        {"a section line ends the reading for good",
         "[Mappings]\r\nboth=gif,A,B,image,gif\r\n[Settings]\r\nboth=png,A,B,image,png\r\n"
         "[Mappings]\r\nboth=jpg,A,B,image,jpeg\r\n",
         {{"gif", "image/gif"}, {"png", "-"}, {"jpg", "-"}}},
        {"a bracket after the equals sign does not end the section",
         "[Mappings]\r\nboth=htm,[x],,text,html\r\nboth=rtf,A,B,application,rtf\r\n",
         {{"htm", "text/html"}, {"rtf", "application/rtf"}}},
        {"a bracket with no equals sign ends it",
         "[Mappings]\r\nbroken [line\r\nboth=rtf,A,B,application,rtf\r\n",
         {{"rtf", "-"}}},
        {"no section", "both=xyz,A,B,application,x-xyz\r\n", {{"xyz", "-"}}},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new map, so no entry carries over from the case before.
        MimeTypeMap map = Load(c.ini);
        for (const auto& [extension, type] : c.expected) {
            EXPECT_EQ(TypeOf(map, extension), type) << "extension " << extension;
        }
    }
    // Checked once after all cases: broken or incomplete lines are passed over without a message
    // to the user.
    EXPECT_TRUE(messages.texts().empty());
}

TEST_F(MimeTypeMapTest, LoadingEmptiesTheMapFirstAndAMissingFileLeavesItEmpty) {
    MimeTypeMap map = Load("[Mappings]\r\nboth=xyz,A,B,application,x-xyz\r\n");
    // Without this entry the test could not tell an emptied map from one that was empty all along,
    // so a wrong size stops the test here.
    ASSERT_EQ(map.size(), 1u);
    map.LoadMimeMappings(drive.Dos("EUDORA\\MISSING.INI"));
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(TypeOf(map, "xyz"), "-");
    EXPECT_TRUE(messages.texts().empty());
}

TEST_F(MimeTypeMapTest, LookupIsExactAndRefusesOverlongTypes) {
    MimeTypeMap map;
    map.Map("doc", "application/msword");
    // The two lengths mark the limit from both sides: 255 characters are returned in full, 256
    // give no answer. Map fills the entries directly, so no settings file is involved.
    map.Map("long", std::string(256, 't'));
    map.Map("edge", std::string(255, 't'));
    EXPECT_EQ(TypeOf(map, "doc"), "application/msword");
    // Case matters and a prefix is not enough: with "doc" stored, neither "DOC" nor "do" finds it.
    EXPECT_EQ(TypeOf(map, "DOC"), "-");
    EXPECT_EQ(TypeOf(map, "do"), "-");
    EXPECT_EQ(TypeOf(map, ""), "-");
    EXPECT_EQ(TypeOf(map, "long"), "-");
    EXPECT_EQ(TypeOf(map, "edge"), std::string(255, 't'));
}

TEST_F(MimeTypeMapTest, ReadsTheDefaultEudoraIni) {
    const std::string path = std::string(PRIMPORT_SHARED_DIR) +
                             "/peers-data/eudora-win-source/Eudora71-installer-default-eudora.ini";
    // Binary mode keeps the sample's line ends as they are, so the loader sees the bytes of the
    // real file.
    std::ifstream in(path, std::ios::binary);
    // The sample lies outside the test's own data, so its absence skips the test rather than
    // failing it.
    if (!in)
        GTEST_SKIP() << "sample settings file not available: " << path;
    std::ostringstream content;
    content << in.rdbuf();
    MimeTypeMap map = Load(content.str());

    // The "-" rows matter as much as the others: "jpg" is found while "JPG" is not, which shows
    // that case is kept for real data too.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"txt", "text/plain"},
        {"doc", "application/msword"},
        {"mcw", "application/msword"},
        {"eps", "application/postscript"},
        {"jpg", "image/jpeg"},
        {"htm", "text/html"},
        {"wp5", "application/wordperfect5.1"},
        {"qcp", "audio/vnd.qcelp"},
        {"xls", "-"},
        {"ppt", "-"},
        {"PAC", "-"},
        {"JPG", "-"},
    };
    for (const auto& [extension, type] : expected) {
        EXPECT_EQ(TypeOf(map, extension), type) << "extension " << extension;
    }
    // The total catches lines lost or wrongly accepted that the twelve lookups above would not
    // notice. It counts distinct extensions, since a later line replaces an earlier one for the
    // same extension.
    EXPECT_EQ(map.size(), 49u);
}

}  // namespace
