/*
 * Builds small directory trees on a temporary drive, scans them with the catalogue and compares
 * the names reported, the paths stored and the failures recorded. A tree either holds a
 * "descmap.pce", whose lines then decide what is listed, or is searched by file name pattern, and
 * both ways are mixed in nested folders. The fixture shares one drive, one catalogue and one sink
 * between its helpers, and its scan helper empties the last two first, so a test may scan many
 * times. Tests of failures put a fault-injecting file system in front of the host's before they
 * scan.
 */
#include "eudora/eudora_catalogue.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/resource_store.h"
#include "platform/system.h"
#include "resources/program_resources.h"
#include "tests/support/allocation_budget.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_drive.h"

namespace {

using Names = std::vector<std::string>;
using testing_support::FsOperation;

// Keeps the names in the order they are reported, repeats included, so one comparison checks
// order, content and count. Each name is copied into a string of its own, so the view passed in
// need not outlive the call.
class RecordingSink : public core::MailboxSink {
  public:
    void OnMailbox(std::string_view name) override { names.emplace_back(name); }
    Names names;
};

// Gives each test a fresh drive, catalogue and sink, since the test framework builds a new fixture
// object per test. Within a test they persist, and so do files written for an earlier case unless
// the test removes them.
class EudoraCatalogueTest : public ::testing::Test {
  protected:
    // A failed assertion here keeps the test body from running, so no test scans without the
    // program's texts.
    void SetUp() override {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
    }

    // Clears the catalogue, scans directory as the Eudora directory and
    // returns the names reported, checking that the list holds the same.
    Names Scan(const std::string& directory) {
        // Both stores have to be emptied: a scan appends to what is there, so names of an earlier
        // scan would otherwise stand before the new ones.
        sink.names.clear();
        catalogue.ClearCatalogue();
        catalogue.rootDir = directory;
        catalogue.ScanMailboxes(sink);
        // Compares in order as well as in content. It has to be an EXPECT, because an ASSERT
        // returns without a value and cannot be used in a function that returns one.
        EXPECT_EQ(sink.names, ListedNames());
        return sink.names;
    }

    // Reads by index instead of by name, so that repeated names and their order stay visible.
    Names ListedNames() const {
        Names names;
        for (size_t i = 0; i < catalogue.mailboxList.Count(); ++i) {
            names.push_back(catalogue.mailboxList.NameAt(i));
        }
        return names;
    }

    // A name that is not in the list fails the test with that name in the message, but the test
    // goes on.
    std::string PathOf(const std::string& name) const {
        std::string path;
        EXPECT_TRUE(catalogue.mailboxList.FindByName(name, path)) << name;
        return path;
    }

    testing_support::TempDrive drive;
    eudora::EudoraCatalogue catalogue;
    RecordingSink sink;
};

// Root passes the permission checks of the host, so taking the rights from a file with chmod would
// block nothing. Tests of refused access ask this first and inject the refusal instead.
bool RunningAsRoot() {
    return geteuid() == 0;
}

// Without a "descmap.pce" the endings .MBX and .FOL decide. A folder is an entry of its own whose
// name ends in a backslash, and it comes just before its contents.
TEST_F(EudoraCatalogueTest, PatternScanListsMailboxesThenFolders) {
    drive.Write("EUDORA/IN.MBX", "");
    drive.Write("EUDORA/OUT.MBX", "");
    drive.Write("EUDORA/WORK.FOL/BUDGET.MBX", "x");
    // The directory may be given with or without its last backslash. Both spellings have to give
    // the same stored paths, with neither a missing nor a doubled separator.
    for (const std::string& root : {drive.Dos("EUDORA"), drive.Dos("EUDORA\\")}) {
        SCOPED_TRACE(root);
        const Names names = Scan(root);
        EXPECT_EQ(names, (Names{"IN", "OUT", "WORK\\", "WORK\\BUDGET"}));
        EXPECT_EQ(PathOf("IN"), drive.Dos("EUDORA\\IN.MBX"));
        // A folder's stored path keeps the .FOL of the disk and ends in a backslash, while its
        // listed name drops the ending: WORK.FOL is listed as "WORK\".
        EXPECT_EQ(PathOf("WORK\\"), drive.Dos("EUDORA\\WORK.FOL\\"));
        EXPECT_EQ(PathOf("WORK\\BUDGET"), drive.Dos("EUDORA\\WORK.FOL\\BUDGET.MBX"));
    }
    EXPECT_TRUE(catalogue.searchFailures.empty());
}

TEST_F(EudoraCatalogueTest, PatternScanNamesFromTheListing) {
    drive.Write("EUDORA/IN.MBX", "");
    drive.Write("EUDORA/In.mbx", "");       // a second file on a case-sensitive host
    drive.Write("EUDORA/A.B.MBX", "");      // last dot, four from the end
    drive.Write("EUDORA/NOTES.TXT", "");    // no pattern
    drive.Write("EUDORA/PLAIN.FOL", "");    // a file, not a folder
    drive.MakeDirectory("EUDORA/OLD.MBX");  // a directory, not a mailbox
    // A folder in which no mailbox is found is not reported at all, so EMPTY is absent from the
    // names below.
    drive.MakeDirectory("EUDORA/EMPTY.FOL");
    // The ending fits the mailbox pattern, yet a name that begins with a dot is left out of the
    // result.
    drive.Write("EUDORA/.HIDDEN.MBX", "");
    // IN and In would be one target where paths resolve ignoring case: the
    // one listed second takes a number.
    EXPECT_EQ(Scan(drive.Dos("EUDORA")), (Names{"A.B", "IN", "In (2)"}));
}

// Whatever order the host's directory keeps, mailboxes and folders come in
// name order as on Windows: upper-cased bytes first, then the bytes.
TEST_F(EudoraCatalogueTest, PatternScanListsInNameOrder) {
    // The underscore shows that names are compared in upper case: its byte 0x5F lies after "Z"
    // (0x5A) but before "a" (0x61). Comparing in lower case would put "_under" ahead of "A".
    for (const char* file : {"Box02.mbx", "b.mbx", "_under.mbx", "BOX00.mbx", "Z.mbx", "box01.mbx",
                             "A.mbx", "box00.mbx", "~tilde.mbx"}) {
        drive.Write(std::string("EUDORA/") + file, "");
    }
    for (const char* folder : {"Work.fol", "arch.fol", "ARCH2.fol"})
        drive.Write(std::string("EUDORA/") + folder + "/In.mbx", "");
    // BOX00 and box00 are equal in upper case, so their bytes decide: "B" (0x42) comes before "b"
    // (0x62). The later one takes the number, which is why the order also settles who is called
    // "(2)".
    EXPECT_EQ(Scan(drive.Dos("EUDORA")),
              (Names{"A", "b", "BOX00", "box00 (2)", "box01", "Box02", "Z", "_under", "~tilde",
                     "arch\\", "arch\\In", "ARCH2\\", "ARCH2\\In", "Work\\", "Work\\In"}));
}

// All cases share one tree and differ only in the "descmap.pce" that is written over the last one.
// The tree therefore has to hold every file a case expects to find, and must lack GONE.MBX and
// GONE.FOL.
TEST_F(EudoraCatalogueTest, DescmapLinesDecideWhatIsListed) {
    drive.Write("EUDORA/IN.MBX", "");
    drive.Write("EUDORA/MYBOX.MBX", "");
    drive.Write("EUDORA/A.B.MBX", "");
    drive.Write("EUDORA/A.2019.MBX", "");
    drive.Write("EUDORA/a.2020.mbx", "");
    drive.Write("EUDORA/IN.OLD", "");
    drive.Write("EUDORA/STUFF.OLD/Y.MBX", "");
    drive.Write("EUDORA/README", "");
    drive.Write("EUDORA/STUFF.FOL/X.MBX", "");
    drive.Write("EUDORA/MYDIR.MBX/Y.MBX", "");
    drive.MakeDirectory("EUDORA/EMPTY.FOL");
    drive.Write("EUDORA/OTHER.MBX", "");  // never named below: patterns are not used
    // The second field of a line names the file and gives the listed name; the first is not used.
    // Type F in either case asks for a folder. Without a type the disk decides: MYBOX.MBX is a
    // file and becomes a mailbox, MYDIR.MBX is a directory and becomes a folder.
    struct Case {
        const char* name;
        std::string descmap;
        Names expected;
    };
    // A name is cut at its first dot, so A.B.MBX alone is "A". When two cut names clash ignoring
    // case, as with A.2019.MBX and a.2020.mbx, both are cut at the last dot instead: "A.2019" and
    // "a.2020". IN.MBX and IN.OLD are still both "IN" after that, so the second becomes "IN (2)".
    // Folders follow the same rule, and the number goes before the backslash: "STUFF (2)\".
    const Case cases[] = {
        {"first field not used", "In,IN.MBX,S,N", {"IN"}},
        {"type m", "x,IN.MBX,m", {"IN"}},
        {"no type, plain file", "My Box,MYBOX.MBX", {"MYBOX"}},
        {"no type, directory", "Dir,MYDIR.MBX", {"MYDIR\\", "MYDIR\\Y"}},
        {"no type, nothing there", "Gone,GONE.MBX", {}},
        {"mailbox that does not exist", "Gone,GONE.MBX,S", {}},
        {"folder with a mailbox", "Stuff,STUFF.FOL,F", {"STUFF\\", "STUFF\\X"}},
        {"folder without mailboxes", "Empty,EMPTY.FOL,f", {}},
        {"folder that does not exist", "Gone,GONE.FOL,F", {}},
        {"no comma", "IN.MBX", {}},
        {"blank line", " \t ", {}},
        {"empty second field", "Name,,S", {}},
        {"blank second field", "Name, \t,S", {}},
        {"commas only", ",,,,", {}},
        {"empty first field", ",IN.MBX,S", {"IN"}},
        {"first dot cuts the name", "A,A.B.MBX,S", {"A"}},
        {"no dot", "R,README,S", {"README"}},
        {"leading blanks and padded fields", "\t  In , IN.MBX \t,  S", {"IN"}},
        {"no second comma ends at a blank", "In,IN.MBX S", {"IN"}},
        {"other type letter", "In,IN.MBX,X", {"IN"}},
        {"comma without type letter", "In,IN.MBX,", {"IN"}},
        {"vertical tab trimmed", "In,IN.MBX\v\f,S", {"IN"}},
        {"case of the field kept", "In,in.mbx,S", {"in"}},
        {"file field ending in a backslash", "R,README\\,S", {}},
        {"file field ending in backslashes, no type", "R,README\\\\", {}},
        {"file field with a dot ending in a backslash, beside its namesake",
         "I,IN.MBX\\,S\r\nJ,IN.MBX,S",
         {"IN"}},
        {"folder type on a file", "In,IN.MBX,F", {}},
        {"folders after mailboxes",
         "Stuff,STUFF.FOL,F\r\nIn,IN.MBX,S\r\nB,MYBOX.MBX,S",
         {"IN", "MYBOX", "STUFF\\", "STUFF\\X"}},
        {"LF and CR line ends",
         "In,IN.MBX,S\nB,MYBOX.MBX,S\rR,README,S",
         {"IN", "MYBOX", "README"}},
        {"listed twice", "In,IN.MBX,S\r\nIn,IN.MBX,S", {"IN", "IN (2)"}},
        {"own names shared",
         "M,A.2019.MBX,S\r\nM,a.2020.mbx,S\r\nI,IN.MBX,S\r\nO,IN.OLD,S\r\nB,MYBOX.MBX,S",
         {"A.2019", "a.2020", "IN", "IN (2)", "MYBOX"}},
        {"own names shared by folders",
         "S,STUFF.FOL,F\r\nT,STUFF.OLD,F",
         {"STUFF\\", "STUFF\\X", "STUFF (2)\\", "STUFF (2)\\Y"}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drive.Write("EUDORA/descmap.pce", c.descmap);
        EXPECT_EQ(Scan(drive.Dos("EUDORA")), c.expected);
    }
    EXPECT_TRUE(catalogue.searchFailures.empty());
}

// The way of searching is chosen anew in each folder: the top and WORK.FOL hold a "descmap.pce",
// PROJ.FOL holds none and is searched by pattern. The two files are also spelled in different
// case, and both are found.
TEST_F(EudoraCatalogueTest, NestedFoldersListParentsFirstWithTheirPaths) {
    drive.Write("EUDORA/DESCMAP.PCE", "In,IN.MBX,S\r\nWork,WORK.FOL,F\r\n");
    drive.Write("EUDORA/IN.MBX", "");
    drive.Write("EUDORA/WORK.FOL/descmap.pce", "Projects,PROJ.FOL,F\r\n");
    drive.Write("EUDORA/WORK.FOL/PROJ.FOL/BUDGET.MBX", "");  // found by pattern
    drive.Write("EUDORA/WORK.FOL/PROJ.FOL/PLAN.MBX", "");
    // A full name is the parent's listed name followed by the entry's own, so BUDGET.MBX two
    // folders down becomes "WORK\" + "PROJ\" + "BUDGET".
    EXPECT_EQ(Scan(drive.Dos("EUDORA\\")),
              (Names{"IN", "WORK\\", "WORK\\PROJ\\", "WORK\\PROJ\\BUDGET", "WORK\\PROJ\\PLAN"}));
    EXPECT_EQ(PathOf("IN"), drive.Dos("EUDORA\\IN.MBX"));
    EXPECT_EQ(PathOf("WORK\\"), drive.Dos("EUDORA\\WORK.FOL\\"));
    EXPECT_EQ(PathOf("WORK\\PROJ\\"), drive.Dos("EUDORA\\WORK.FOL\\PROJ.FOL\\"));
    EXPECT_EQ(PathOf("WORK\\PROJ\\BUDGET"), drive.Dos("EUDORA\\WORK.FOL\\PROJ.FOL\\BUDGET.MBX"));

    std::string path;
    EXPECT_FALSE(catalogue.mailboxList.FindByName("work\\", path));  // exact comparison
    // A mailbox inside a folder is found by its full name only, not by the last part of it.
    EXPECT_FALSE(catalogue.mailboxList.FindByName("BUDGET", path));
}

TEST_F(EudoraCatalogueTest, ScanningTwiceListsMailboxesTwiceAndFoldersOnce) {
    drive.Write("EUDORA/IN.MBX", "");
    drive.Write("EUDORA/WORK.FOL/BUDGET.MBX", "");
    catalogue.rootDir = drive.Dos("EUDORA");
    // The catalogue is called directly here, because the fixture's helper would clear the list
    // between the two scans.
    catalogue.ScanMailboxes(sink);
    catalogue.ScanMailboxes(sink);
    // The second scan finds "WORK\" already listed and does not report it again, but it enters the
    // folder and adds its mailbox once more. The memory of scanned directories therefore lasts for
    // one scan only. The second "IN" takes no number either, so numbering looks at one scan, not
    // at the whole list.
    EXPECT_EQ(sink.names, (Names{"IN", "WORK\\", "WORK\\BUDGET", "IN", "WORK\\BUDGET"}));
    EXPECT_EQ(ListedNames(), sink.names);

    // Scanning adds no nicknames in this test, so an entry is put in by hand to show that clearing
    // empties this list too.
    catalogue.nicknameFileList.Add("Nickname", "C:\\EUDORA\\NNDBASE.TXT");
    catalogue.ClearCatalogue();
    EXPECT_EQ(catalogue.mailboxList.Count(), 0u);
    EXPECT_EQ(catalogue.nicknameFileList.Count(), 0u);
}

// The entry looked for is the second one, so the search has to pass over a name that does not
// match. Case counts, as it does for mailboxes.
TEST_F(EudoraCatalogueTest, FindsNicknameFilesByExactName) {
    catalogue.nicknameFileList.Add("Nickname", "C:\\EUDORA\\NNDBASE.TXT");
    catalogue.nicknameFileList.Add("Friends", "C:\\EUDORA\\NICKNAME\\FRIENDS.TXT");
    std::string path;
    ASSERT_TRUE(catalogue.nicknameFileList.FindByName("Friends", path));
    EXPECT_EQ(path, "C:\\EUDORA\\NICKNAME\\FRIENDS.TXT");
    EXPECT_FALSE(catalogue.nicknameFileList.FindByName("friends", path));
}

TEST_F(EudoraCatalogueTest, NeverEntersADirectoryTwiceOnOnePath) {
    drive.Write("EUDORA/IN.MBX", "");
    // "." leads back to the directory being scanned, and "..\OTHER" leaves the top directory. Only
    // IN.MBX and WORK.FOL remain to be listed.
    drive.Write("EUDORA/descmap.pce",
                "Self,.,F\r\nIn,IN.MBX,S\r\nWork,WORK.FOL,F\r\nOther,..\\OTHER,F\r\n");
    drive.Write("EUDORA/WORK.FOL/A.MBX", "");
    // "..\WORK.FOL" stays below the top directory but is the very folder being scanned, so it must
    // not be entered again.
    drive.Write("EUDORA/WORK.FOL/descmap.pce", "A,A.MBX,S\r\nBack,..\\WORK.FOL,F\r\nUp,..,F\r\n");
    drive.Write("OTHER/Z.MBX", "");
    // Had OTHER been entered, this link would lead from there back to the top and close a loop
    // across two directories.
    std::filesystem::create_directory_symlink(drive.Host("EUDORA"), drive.Host("OTHER/LOOP.FOL"));
    const Names names = Scan(drive.Dos("EUDORA"));
    // "..\OTHER" climbs out of the Eudora directory: it counts as missing,
    // and so does the folder "..", which names no folder of Eudora's.
    EXPECT_EQ(names, (Names{"IN", "WORK\\", "WORK\\A"}));
    std::string path;
    // The list is asked as well as the sink, so an entry that was stored without being reported
    // would show up too.
    EXPECT_FALSE(catalogue.mailboxList.FindByName("..\\OTHER\\Z", path));
}

// A directory is scanned once however often it is reached: listed twice,
// as ".", through a link to a sibling or in a loop. Each repeat is named
// with the path it was first scanned under.
TEST_F(EudoraCatalogueTest, EachDirectoryIsScannedOnceAndEachRepeatNamed) {
    // Each case brings a function that lays out its tree, because links cannot be described by
    // file contents alone. The drive is passed in, so the functions capture nothing.
    struct Case {
        const char* name;
        std::function<void(const testing_support::TempDrive&)> lay;
        Names names;
        std::vector<std::pair<std::string, std::string>> repeats;  // relative to the drive
    };
    // A repeat holds the path that was refused, then the path of the first scan. They are compared
    // as recorded: a folder named by a "descmap.pce" line ends in a backslash, one found by
    // pattern does not, and the top directory appears as it was given.
    const Case cases[] = {
        {"a folder listed twice",
         [](const testing_support::TempDrive& d) {
             d.Write("EUDORA/descmap.pce", "A,SUB.FOL,F\r\nB,SUB.FOL,F\r\n");
             d.Write("EUDORA/SUB.FOL/X.MBX", "");
         },
         {"SUB\\", "SUB\\X"},
         {{"EUDORA\\SUB.FOL\\", "EUDORA\\SUB.FOL\\"}}},
        {"the directory itself listed as .",
         [](const testing_support::TempDrive& d) {
             d.Write("EUDORA/descmap.pce", "Self,.,F\r\nIn,IN.MBX,S\r\n");
             d.Write("EUDORA/IN.MBX", "");
         },
         {"IN"},
         {{"EUDORA\\.\\", "EUDORA"}}},
        {"a link to a sibling folder",
         [](const testing_support::TempDrive& d) {
             d.Write("EUDORA/A.FOL/X.MBX", "");
             std::filesystem::create_directory_symlink(d.Host("EUDORA/A.FOL"),
                                                       d.Host("EUDORA/B.FOL"));
         },
         {"A\\", "A\\X"},
         {{"EUDORA\\B.FOL", "EUDORA\\A.FOL"}}},
        {"a link back to the top",
         [](const testing_support::TempDrive& d) {
             d.Write("EUDORA/WORK.FOL/A.MBX", "");
             std::filesystem::create_directory_symlink(d.Host("EUDORA"),
                                                       d.Host("EUDORA/WORK.FOL/LOOP.FOL"));
         },
         {"WORK\\", "WORK\\A"},
         {{"EUDORA\\WORK.FOL\\LOOP.FOL", "EUDORA"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty place, or a "descmap.pce" left by one case would switch
        // off the patterns in the next. A link is removed itself; what it points to is not
        // followed.
        std::filesystem::remove_all(drive.Host("EUDORA"));
        c.lay(drive);
        EXPECT_EQ(Scan(drive.Dos("EUDORA")), c.names);
        std::vector<std::pair<std::string, std::string>> repeats;
        for (const auto& [folder, first] : c.repeats)
            repeats.emplace_back(drive.Dos(folder), drive.Dos(first));
        // Comparing the whole vector also proves that no repeat is left over from the case before
        // and that none is recorded twice.
        EXPECT_EQ(catalogue.repeatedFolders, repeats);
    }
}

// Each level lists its folder twice: without a memory of what was scanned
// the walk would take 2^23 scans; it takes 24.
TEST_F(EudoraCatalogueTest, FoldersListedTwiceAtEveryLevelAreScannedOnce) {
    // Directories 0 to 23 each hold a mailbox and two lines that name the same subfolder. The list
    // is built alongside in the order of the walk: "M", then "D\", "D\M", "D\D\", "D\D\M" and so
    // on.
    constexpr int kLevels = 24;
    std::string relative = "EUDORA";
    Names expected;
    std::string prefix;
    for (int level = 0; level < kLevels; ++level) {
        drive.Write(relative + "/descmap.pce", "M,M.MBX,S\r\nA,D.FOL,F\r\nB,D.FOL,F\r\n");
        drive.Write(relative + "/M.MBX", "");
        // The top directory is not an entry of its own, so no folder name is expected for level 0.
        if (level > 0)
            expected.push_back(prefix);
        expected.push_back(prefix + "M");
        relative += "/D.FOL";
        prefix += "D\\";
    }
    EXPECT_EQ(Scan(drive.Dos("EUDORA")), expected);
    // The last directory names a D.FOL that does not exist, which counts as missing and not as a
    // repeat. That leaves 23 levels whose second line repeats a folder.
    EXPECT_EQ(catalogue.repeatedFolders.size(), static_cast<size_t>(kLevels - 1));
}

// An interrupt ends the scan at the next folder or descmap line.
TEST_F(EudoraCatalogueTest, AnInterruptEndsTheScan) {
    drive.Write("EUDORA/descmap.pce", "In,IN.MBX,S\r\nWork,WORK.FOL,F\r\n");
    drive.Write("EUDORA/IN.MBX", "");
    drive.Write("EUDORA/WORK.FOL/A.MBX", "");
    // The handler has to be in place before the signal is raised, since by default SIGINT ends the
    // process. raise() returns only after the handler has run, so the scan starts with the
    // interrupt already noted.
    platform::InstallInterruptHandler();
    raise(SIGINT);
    const Names names = Scan(drive.Dos("EUDORA"));
    // The interrupt stays noted until it is forgotten. Without this call the second scan would end
    // at once too, and later tests in the same process would be affected.
    platform::ForgetInterrupt();
    EXPECT_TRUE(names.empty());
    // Scanning the same tree again gives all names, so the empty result above came from the
    // interrupt and not from the files.
    EXPECT_EQ(Scan(drive.Dos("EUDORA")), (Names{"IN", "WORK\\", "WORK\\A"}));
}

// Entries whose paths climb out of the Eudora directory are skipped like a
// missing file, also in folders; a mailbox that is a link to a file
// elsewhere is still listed.
TEST_F(EudoraCatalogueTest, EntriesThatClimbOutAreSkipped) {
    // The file really exists, so the entries that point to it are skipped for where they lead and
    // not because nothing is there.
    drive.Write("WINDOWS/lmvd.ini", "[Users]\r\n");
    drive.Write("EUDORA/IN.MBX", "");
    drive.Write("ELSEWHERE/KEPT.MBX", "");
    // The line for this link names a path inside the top directory. Where the link itself leads
    // does not count against it.
    std::filesystem::create_symlink(drive.Host("ELSEWHERE/KEPT.MBX"),
                                    drive.Host("EUDORA/LINK.MBX"));
    drive.Write("EUDORA/descmap.pce",
                "In,IN.MBX,S\r\nIni,..\\WINDOWS\\lmvd.ini,S\r\nLink,LINK.MBX,S\r\n"
                "Work,WORK.FOL,F\r\n");
    // From WORK.FOL one ".." still stays inside the top directory; it takes the second one to
    // climb out. The check therefore has to look at the whole path and not just at its first step.
    drive.Write("EUDORA/WORK.FOL/descmap.pce", "Up,..\\..\\WINDOWS\\lmvd.ini,S\r\nA,A.MBX,S\r\n");
    drive.Write("EUDORA/WORK.FOL/A.MBX", "");
    EXPECT_EQ(Scan(drive.Dos("EUDORA")), (Names{"IN", "LINK", "WORK\\", "WORK\\A"}));
}

// No "descmap.pce" is involved: the link's own name ends in .FOL, so the pattern finds it like a
// folder. It is neither entered nor reported.
TEST_F(EudoraCatalogueTest, LinkLoopInAPatternScanEnds) {
    drive.Write("EUDORA/IN.MBX", "");
    drive.Write("EUDORA/WORK.FOL/A.MBX", "");
    std::filesystem::create_directory_symlink(drive.Host("EUDORA"),
                                              drive.Host("EUDORA/WORK.FOL/LOOP.FOL"));
    EXPECT_EQ(Scan(drive.Dos("EUDORA")), (Names{"IN", "WORK\\", "WORK\\A"}));
}

TEST_F(EudoraCatalogueTest, WalkStopsAtTheDepthBound) {
    std::string relative = "EUDORA";
    // Lays out levels 0 to kMaxFolderDepth + 3, each with one mailbox, so three levels lie deeper
    // than the bound.
    for (size_t level = 0; level <= eudora::EudoraCatalogue::kMaxFolderDepth + 3; ++level) {
        drive.Write(relative + "/M.MBX", "");
        relative += "/D.FOL";
    }
    const Names names = Scan(drive.Dos("EUDORA"));
    // Mailbox names end in "M" and folder names in a backslash, so the last character tells them
    // apart. The length is tested first because back() must not be called on an empty string.
    const size_t mailboxes = std::count_if(names.begin(), names.end(), [](const std::string& n) {
        return n.size() >= 1 && n.back() == 'M';
    });
    // The top directory is depth 0 and the deepest folder still scanned is at kMaxFolderDepth,
    // which makes one mailbox more than the bound.
    EXPECT_EQ(mailboxes, eudora::EudoraCatalogue::kMaxFolderDepth + 1);
}

// The folder's "descmap.pce" is there but cannot be read: a directory in
// its place, no read permission (or, for root, an open the file system
// refuses). Its folder gives no mailboxes, not even by pattern.
TEST_F(EudoraCatalogueTest, UnreadableDescmapIsReportedOnceAndTheTreeStillScanned) {
    enum class Fault { directoryInPlace, noPermission };
    for (const Fault fault : {Fault::directoryInPlace, Fault::noPermission}) {
        SCOPED_TRACE(static_cast<int>(fault));
        std::filesystem::remove_all(drive.Host("EUDORA"));
        drive.Write("EUDORA/descmap.pce", "Work,WORK.FOL,F\r\nHome,HOME.FOL,F\r\n");
        drive.Write("EUDORA/WORK.FOL/LOST.MBX", "");
        drive.Write("EUDORA/HOME.FOL/H.MBX", "");
        testing_support::FaultFileSystem faults(platform::HostFiles());
        // Declared after the object it is given, so it is destroyed first and that object outlives
        // it.
        testing_support::ScopedFileSystem installed(faults);
        if (fault == Fault::directoryInPlace) {
            drive.MakeDirectory("EUDORA/WORK.FOL/descmap.pce");
        } else {
            drive.Write("EUDORA/WORK.FOL/descmap.pce", "L,LOST.MBX,S\r\n");
            if (RunningAsRoot()) {
                // Calls are counted from one. The first open is for the top "descmap.pce"; the
                // second is for the one in WORK.FOL, because the Work line comes before the Home
                // line.
                faults.FailCall(FsOperation::open, 2, platform::FsResult::accessDenied);
            } else {
                ASSERT_EQ(chmod(drive.Host("EUDORA/WORK.FOL/descmap.pce").c_str(), 0), 0);
            }
        }
        EXPECT_EQ(Scan(drive.Dos("EUDORA")), (Names{"HOME\\", "HOME\\H"}));
        // The count is one in both rounds, so a new scan does not carry on the failures of the one
        // before.
        ASSERT_EQ(catalogue.searchFailures.size(), 1u);
        EXPECT_EQ(catalogue.searchFailures[0].text, core::TextId::kCatalogueReadError);
        EXPECT_EQ(catalogue.searchFailures[0].argument, drive.Dos("EUDORA\\WORK.FOL\\descmap.pce"));
    }
}

TEST_F(EudoraCatalogueTest, ReadErrorKeepsWhatWasReadBeforeIt) {
    std::string descmap = "In,IN.MBX,S\r\nWork,WORK.FOL,F\r\n";
    while (descmap.size() < 1500) {
        descmap += "padding without a comma\r\n";
    }
    descmap += "Out,OUT.MBX,S\r\n";
    drive.Write("EUDORA/descmap.pce", descmap);
    drive.Write("EUDORA/IN.MBX", "");
    drive.Write("EUDORA/OUT.MBX", "");
    drive.Write("EUDORA/WORK.FOL/BUDGET.MBX", "");
    testing_support::FaultFileSystem faults(platform::HostFiles());
    testing_support::ScopedFileSystem installed(faults);
    faults.FailCall(FsOperation::read, 2, platform::FsResult::ioError);  // the second chunk
    // OUT.MBX exists but stays unlisted: its line was lost, and the patterns do not step in for a
    // file that was read in part. The folder named before the error is still entered.
    EXPECT_EQ(Scan(drive.Dos("EUDORA")), (Names{"IN", "WORK\\", "WORK\\BUDGET"}));
    // Proves that a second read took place and failed; with a text that fits one read, the test
    // would say nothing about errors.
    EXPECT_EQ(faults.FaultsFired(), 1u);
    // As many closes as opens means that the failed read left no file open.
    EXPECT_EQ(faults.Calls(FsOperation::open), faults.Calls(FsOperation::close));
    ASSERT_EQ(catalogue.searchFailures.size(), 1u);
    EXPECT_EQ(catalogue.searchFailures[0].text, core::TextId::kCatalogueReadError);
    EXPECT_EQ(catalogue.searchFailures[0].argument, drive.Dos("EUDORA\\descmap.pce"));
}

TEST_F(EudoraCatalogueTest, NoMemoryForTheBufferIsReported) {
    drive.Write("EUDORA/descmap.pce", "In,IN.MBX,S\r\n");
    drive.Write("EUDORA/IN.MBX", "");
    // Too little for the buffer that "descmap.pce" is read into. The budget is lifted right after
    // the scan, so that the checks below can allocate freely.
    testing_support::SetAllocationBudget(100);
    const Names names = Scan(drive.Dos("EUDORA"));
    testing_support::SetAllocationBudget(std::nullopt);
    // IN.MBX is not found by pattern either: a "descmap.pce" that is there but was not read still
    // rules the patterns out.
    EXPECT_TRUE(names.empty());
    ASSERT_EQ(catalogue.searchFailures.size(), 1u);
    EXPECT_EQ(catalogue.searchFailures[0].text, core::TextId::kCatalogueReadError);
    EXPECT_EQ(catalogue.searchFailures[0].argument, drive.Dos("EUDORA\\descmap.pce"));
}

// A folder that cannot be searched is named, with its cause, and never a
// descmap.pce it may not even hold; the rest is still listed. Root searches
// every directory: there the file system refuses as it would.
TEST_F(EudoraCatalogueTest, FolderThatCannotBeSearchedIsReported) {
    drive.Write("EUDORA/IN.MBX", "");
    drive.Write("EUDORA/WORK.FOL/A.MBX", "");
    // Ends in a backslash because the failure names the folder in that form.
    const std::string folder = drive.Dos("EUDORA\\WORK.FOL\\");
    testing_support::FaultFileSystem faults(platform::HostFiles());
    testing_support::ScopedFileSystem installed(faults);
    if (RunningAsRoot()) {
        // Refusing the first file looked for in the folder stands in for a directory that may not
        // be searched, which chmod cannot arrange for root.
        faults.FailAccessTo(folder + "descmap.pce", platform::FsResult::accessDenied);
    } else {
        ASSERT_EQ(chmod(drive.Host("EUDORA/WORK.FOL").c_str(), 0), 0);
    }
    EXPECT_EQ(Scan(drive.Dos("EUDORA")), (Names{"IN"}));
    ASSERT_EQ(catalogue.searchFailures.size(), 1u);
    EXPECT_EQ(catalogue.searchFailures[0].cause, platform::FsResult::accessDenied);
    EXPECT_EQ(catalogue.searchFailures[0].text, core::TextId::kCatalogueReadError);
    EXPECT_EQ(catalogue.searchFailures[0].argument, folder);
}

// Entries of "descmap.pce" whose status cannot be taken stay listed: a
// mailbox without a type as a mailbox (the import says what fails), a folder
// entered (and named when that fails too). Only those not there go silently.
TEST_F(EudoraCatalogueTest, DescmapEntriesThatCannotBeExaminedStay) {
    drive.Write("EUDORA/descmap.pce", "Box,BOX.MBX\r\nStuff,STUFF.FOL,F\r\n");
    drive.Write("EUDORA/BOX.MBX", "");
    drive.Write("EUDORA/STUFF.FOL/A.MBX", "");
    const std::string box = drive.Dos("EUDORA\\BOX.MBX");
    const std::string stuff = drive.Dos("EUDORA\\STUFF.FOL");
    // The two kinds of fault differ in what still works. If only the status fails, the folder can
    // be entered and A.MBX is found, so nothing counts as a failure. If all access fails, the one
    // failure belongs to the folder; the mailbox is listed without a word.
    struct Case {
        const char* name;
        bool statusOnly;  // FailStatusOf, else FailAccessTo
        platform::FsResult cause;
        Names listed;
        size_t failures;
    };
    const Case cases[] = {
        {"absent", false, platform::FsResult::notFound, {}, 0},
        {"status fails", true, platform::FsResult::ioError, {"BOX", "STUFF\\", "STUFF\\A"}, 0},
        {"unreachable", false, platform::FsResult::accessDenied, {"BOX"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so the faults set for one path do not reach into the next
        // case.
        testing_support::FaultFileSystem faults(platform::HostFiles());
        testing_support::ScopedFileSystem installed(faults);
        for (const std::string& path : {box, stuff}) {
            if (c.statusOnly)
                faults.FailStatusOf(path, c.cause);
            else
                faults.FailAccessTo(path, c.cause);
        }
        EXPECT_EQ(Scan(drive.Dos("EUDORA")), c.listed);
        EXPECT_EQ(catalogue.searchFailures.size(), c.failures);
    }
}

TEST_F(EudoraCatalogueTest, BadLinesAreIgnoredAndTheRestListed) {
    drive.Write("EUDORA/IN.MBX", "");
    drive.Write("EUDORA/OUT.MBX", "");
    // The text begins with a zero byte, so its length has to be given when a string is made from
    // it; otherwise the string would be empty. The size less one leaves out the terminator.
    static constexpr char kBinary[] = "\0\x01,\xff\xfe\0,S\r\n\x80,\x81\x82.MBX,\x83\r\n";
    // Places one good line after the binary text and a line of 3000 commas, and another after a
    // line of 1024 characters. Both have to be found again at the next line start, and the last
    // one has no line end of its own.
    const std::string descmap = std::string(",,,,,\r\n") +
                                std::string(kBinary, sizeof kBinary - 1) + "Long," +
                                std::string(3000, ',') + "\r\nIn,IN.MBX,S\r\n" +
                                std::string(1024, 'x') + "\r\nOut,OUT.MBX,S";
    drive.Write("EUDORA/descmap.pce", descmap);
    EXPECT_EQ(Scan(drive.Dos("EUDORA")), (Names{"IN", "OUT"}));
    EXPECT_TRUE(catalogue.searchFailures.empty());
}

// A name from "descmap.pce" is Windows-1252 and becomes UTF-8; a name from a
// listing is the host's spelling and stays as it is.
TEST_F(EudoraCatalogueTest, DescmapNamesBecomeUtf8ListedNamesStay) {
    const std::string file = "Post\xe4.MBX";  // Windows-1252, as an old disk holds it
    drive.Write("EUDORA/" + file, "");
    drive.Write("EUDORA/descmap.pce", "P," + file + ",S\r\n");
    EXPECT_EQ(Scan(drive.Dos("EUDORA")), (Names{"Post\xc3\xa4"}));
    std::string path;
    ASSERT_TRUE(catalogue.mailboxList.FindByName("Post\xc3\xa4", path));
    // The stored path holds the UTF-8 spelling although the file on the host is named with the
    // single byte 0xE4. The entry is listed, so the path was matched to that file.
    EXPECT_EQ(path, drive.Dos("EUDORA\\Post\xc3\xa4.MBX"));
    // Without "descmap.pce" the pattern scan takes over, and the name comes from the host's
    // listing with its byte unchanged.
    std::filesystem::remove(drive.Host("EUDORA/descmap.pce"));
    EXPECT_EQ(Scan(drive.Dos("EUDORA")), (Names{"Post\xe4"}));
}

// Neither an empty path nor a directory that does not exist counts as a failure; there is just
// nothing to list.
TEST_F(EudoraCatalogueTest, EmptyOrMissingDirectoryListsNothing) {
    EXPECT_TRUE(Scan("").empty());
    EXPECT_TRUE(Scan(drive.Dos("NOPE")).empty());
    EXPECT_TRUE(catalogue.searchFailures.empty());
}

TEST_F(EudoraCatalogueTest, ReadsARealEudoraFolder) {
    const std::string folder = std::string(PRIMPORT_SHARED_DIR) + "/peers-data/eudora2unix-win71";
    // The sample files are not needed to build or run the tests; where they are absent the test is
    // skipped and not failed.
    if (!std::filesystem::exists(folder + "/descmap.pce")) {
        GTEST_SKIP() << "no sample data";
    }
    drive.AddDrive('E', folder);
    // The names are not in alphabetical order, as a pattern scan would give them, but in the order
    // of the lines in "descmap.pce".
    EXPECT_EQ(Scan("E:\\"), (Names{"In", "Out", "Junk", "Trash"}));
    EXPECT_EQ(PathOf("In"), "E:\\In.mbx");
    EXPECT_EQ(PathOf("Trash"), "E:\\Trash.mbx");
    EXPECT_TRUE(catalogue.searchFailures.empty());
}

}  // namespace
