/*
 * Checks the proof that a preferences file got its new lines and otherwise kept its old ones, and
 * that the backup is still the previous file. The old file's digest is taken before anything is
 * proven and goes into the item, so a later change to the backup shows. One good pair is proven,
 * then pairs with one fault each must differ.
 */
#include "verify/settings_proof.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_drive.h"

namespace {

using testing_support::TempDrive;
using verify::Difference;
using verify::Verdict;

constexpr std::string_view kOld =
    "// header\r\nuser_pref(\"mail.pop_name\", \"old\");\r\nuser_pref(\"mail.server_type\", 1);\r\n"
    "user_pref(\"other\", 2);\r\n";
// The new pop_name stands where the old one stood, mail.server_type is gone, and the name that had
// no line before comes last.
constexpr std::string_view kNew =
    "// header\r\nuser_pref(\"mail.pop_name\", \"ann\");\r\nuser_pref(\"other\", 2);\r\n"
    "user_pref(\"mail.identity.username\", \"Ann\");\r\n";

TEST(SettingsProofTest, EachLineOnceTheRestUnchangedTheBackupThePreviousFile) {
    TempDrive drive;
    drive.Write("P/prefs.old", kOld);
    std::pair<uint64_t, uint64_t> previous;
    // The digest has to be taken while prefs.old still holds kOld, since the last case overwrites
    // it.
    ASSERT_EQ(verify::DigestOf(drive.Dos("P/prefs.old"), previous), platform::FsResult::ok);
    const verify::SettingsItem item{drive.Dos("P/prefs.js"),
                                    drive.Dos("P/prefs.old"),
                                    {"user_pref(\"mail.pop_name\", \"ann\");",
                                     "user_pref(\"mail.identity.username\", \"Ann\");"},
                                    previous};
    drive.Write("P/prefs.js", kNew);
    const verify::ProofResult proven = verify::ProveSettings(item);
    EXPECT_EQ(proven.verdict, Verdict::proven);
    // Counts the two lines the item asks for, not the lines that were kept.
    EXPECT_EQ(proven.proven, 2u);

    struct Case {
        const char* name;
        std::string prefs;
        std::string backup;
        Difference difference;
    };
    const std::string repeated = std::string(kNew) + "user_pref(\"mail.pop_name\", \"ann\");\r\n";
    std::string changed(kNew);
    // The 10 is the length of "other" with its quotes, the comma, the space and the digit.
    changed.replace(changed.find("\"other\", 2"), 10, "\"other\", 3");
    std::string dropped(kNew);
    dropped.erase(0, dropped.find("\r\n") + 2);
    const Case cases[] = {
        {"line twice", repeated, std::string(kOld), Difference::prefsLine},
        {"other line changed", changed, std::string(kOld), Difference::prefsLine},
        {"old line gone", dropped, std::string(kOld), Difference::prefsLine},
        {"server type kept", std::string(kNew) + "user_pref(\"mail.server_type\", 1);\r\n",
         std::string(kOld), Difference::prefsLine},
        {"backup changed", std::string(kNew), std::string(kOld) + "\r\n",
         Difference::backupChanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are written in every round, so damage from one case cannot reach the next.
        drive.Write("P/prefs.js", c.prefs);
        drive.Write("P/prefs.old", c.backup);
        const verify::ProofResult result = verify::ProveSettings(item);
        EXPECT_EQ(result.verdict, Verdict::differs);
        EXPECT_EQ(result.difference, c.difference);
    }
}

}  // namespace
