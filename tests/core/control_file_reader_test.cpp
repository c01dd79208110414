/*
 * Checks how the keys of an unattended run are read from the command line after -c and from the
 * control file that -file names. Both sources fill the same keys: ParseCommandLine comes first
 * because it supplies the path, ReadControlFile adds the file's lines, and CheckRequest then
 * judges whether the sum asks for something that can be done. A mistake makes a step return false
 * with its text in usageError, while a dash word passed over in the file becomes a warning. Most
 * tests are tables whose rows compare the keys through the one-line form that Describe builds.
 */
#include "core/control_file_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/collision.h"
#include "core/import_job.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/allocation_budget.h"
#include "tests/support/arguments.h"
#include "tests/support/captured_messages.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_drive.h"

namespace {

using core::CollisionAnswer;
using core::ControlFileReader;

// Puts a comma between items without quoting them, so one item "In,-Sent" looks the same as the
// two items "In" and "-Sent".
std::string Join(const std::vector<std::string>& items) {
    std::string joined;
    for (const std::string& item : items) {
        joined += (joined.empty() ? "" : ",") + item;
    }
    return joined;
}

// The keys' values and the standing answers in one line, leaving out
// what is still at its default, so a table row states only what changed.
std::string Describe(const core::ControlKeys& keys) {
    std::string text;
    // Separates fields with one blank and puts none before the first.
    auto add = [&text](const std::string& field) { text += (text.empty() ? "" : " ") + field; };
    // The brackets show where a value begins and ends, as in fldr=[My Mail], where the blank
    // belongs to the value.
    auto addWord = [&add](const char* key, const std::string& value, bool given) {
        if (given) {
            add(std::string(key) + "=[" + value + "]");
        }
    };
    // Fields come in this fixed order whatever order the keys were given in, and the expected
    // strings must follow it. A key given with an empty value cannot be told from one not given,
    // so an empty user shows nothing.
    addWord("user", keys.userName, !keys.userName.empty());
    addWord("eSrc", keys.eudoraDir, !keys.eudoraDir.empty());
    addWord("fldr", keys.folderName, !keys.folderName.empty());
    addWord("aDst", keys.attachmentDir, !keys.attachmentDir.empty());
    addWord("bDst", keys.addressBookDir, !keys.addressBookDir.empty());
    addWord("file", keys.controlFilePath, !keys.controlFilePath.empty());
    addWord("incl", Join(keys.includeList), !keys.includeList.empty());
    addWord("excl", Join(keys.excludeList), !keys.excludeList.empty());
    if (keys.importSettings) {
        add("iset");
    }
    const core::CollisionAnswers& answers = keys.answers;
    // Replace is the preset and is left out; other answers appear as the enumerator's number, so
    // append reads mcol=1 and skip reads mcol=2. Reordering the enumerators would break the
    // expected strings.
    auto addAnswer = [&add](const char* key, CollisionAnswer answer) {
        if (answer != CollisionAnswer::replace) {
            add(std::string(key) + "=" + std::to_string(static_cast<int>(answer)));
        }
    };
    addAnswer("mcol", answers.mailbox);
    addAnswer("aCol", answers.attachment);
    addAnswer("bCol", answers.addressBook);
    return text;
}

class ControlFileReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The texts are loaded from the installed resources, so this must come before
        // LoadProgramTexts.
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
    }
    testing_support::TempDrive drive;
    // Collects messages the program would show; the tests that look at it expect none, since
    // mistakes go to usageError.
    testing_support::CapturedMessages messages;
};

// The first argument must be exactly -c in either case. A longer word such as -cfile, the whole
// line as a single argument, or -c in second place does not count.
TEST_F(ControlFileReaderTest, RecognisesOnlyDashCFirst) {
    struct Case {
        std::vector<std::string> arguments;
        bool isControl;
    };
    const Case cases[] = {
        {{"-c", "-file", "X"}, true},
        {{"-C", "-FILE", "X"}, true},
        {{"-c"}, true},
        {{"-cfile", "X"}, false},
        {{"-c -file X"}, false},
        {{" -c", "-file"}, false},
        {{}, false},
        {{"c", "-file"}, false},
        {{"/c", "-file"}, false},
        {{"-1addr", "-c"}, false},
    };
    for (const Case& c : cases) {
        // The rows have no names, so a failure prints the arguments themselves.
        EXPECT_EQ(core::IsControlCommandLine(c.arguments), c.isControl)
            << testing::PrintToString(c.arguments);
    }
}

// No parsing takes place here: the answers are preset by the constructor, and arguments() still
// includes the -c.
TEST_F(ControlFileReaderTest, ConstructionPresetsReplace) {
    ControlFileReader reader({"-c"});
    const core::CollisionAnswers& answers = reader.keys().answers;
    EXPECT_EQ(answers.mailbox, CollisionAnswer::replace);
    EXPECT_EQ(answers.attachment, CollisionAnswer::replace);
    EXPECT_EQ(answers.addressBook, CollisionAnswer::replace);
    EXPECT_EQ(reader.arguments(), std::vector<std::string>{"-c"});
}

// One argument is one token: a value with blanks stays whole, a list is cut
// at commas only, and a word that is neither a key nor its value is refused.
TEST_F(ControlFileReaderTest, ParsesTheKeysOfTheCommandLine) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;  // after "-c"
        // Parsing stops at the first mistake, but keys read before it keep their values: -user joe
        // followed by a bare -eSrc fails and still leaves user=[joe].
        bool parsed;
        const char* values;
    };
    // A key is a dash and four letters in any case, and whatever follows the fourth letter is its
    // value, so -users sets the user to "s". A dash word after -user leaves the user empty and is
    // read as the next key, while after -fldr it is a missing value and refused. Repeated single
    // values overwrite each other, and repeated lists grow. The value of -NSRC is accepted but
    // does not show, because Describe has no field for it.
    const Case cases[] = {
        {"file key", {"-file", "C:\\IMPORT\\CTL.TXT"}, true, "file=[C:\\IMPORT\\CTL.TXT]"},
        {"upper-case key", {"-FILE", "X"}, true, "file=[X]"},
        {"several keys",
         {"-eSrc", "C:\\EUDORA", "-fldr", "Eudora", "-iset"},
         true,
         "eSrc=[C:\\EUDORA] fldr=[Eudora] iset"},
        {"dash value leaves the user empty",
         {"-user", "-eSrc", "C:\\EUDORA"},
         true,
         "eSrc=[C:\\EUDORA]"},
        {"empty user", {"-user", "", "-iset"}, true, "iset"},
        {"value joined to the key", {"-userjoe", "-fldrMail"}, true, "user=[joe] fldr=[Mail]"},
        {"letters beyond four are the value", {"-users"}, true, "user=[s]"},
        {"keys in any case",
         {"-USER", "Joe", "-esrc", "c:\\x", "-NSRC", "c:\\qp"},
         true,
         "user=[Joe] eSrc=[c:\\x]"},
        {"a value with blanks is one value",
         {"-fldr", "My Mail", "-iset"},
         true,
         "fldr=[My Mail] iset"},
        {"quotes are part of a value", {"-user", "'joe'"}, true, "user=['joe']"},
        {"a key inside a value", {"-user", "a -fldr b"}, true, "user=[a -fldr b]"},
        {"last value wins", {"-user", "a", "-user", "b"}, true, "user=[b]"},
        {"flags, -auto accepted and ignored", {"-auto", "-iset"}, true, "iset"},
        {"comma list", {"-incl", "In,Out"}, true, "incl=[In,Out]"},
        {"blanks around items go", {"-incl", " In , Out "}, true, "incl=[In,Out]"},
        {"a blank inside an item stays",
         {"-incl", "In Out,Sent Mail"},
         true,
         "incl=[In Out,Sent Mail]"},
        {"empty items are left out", {"-incl", "In,,Out,"}, true, "incl=[In,Out]"},
        {"a dash inside a list", {"-excl", "In,-Drafts"}, true, "excl=[In,-Drafts]"},
        {"lists keep appending", {"-incl", "A", "-incl", "B,C"}, true, "incl=[A,B,C]"},
        {"mcol append", {"-mcol", "Append"}, true, "mcol=1"},
        {"mcol skip, bCol skip", {"-mcol", "SKIP", "-bcol", "skip"}, true, "mcol=2 bCol=2"},
        {"aCol skip then replace", {"-aCol", "skip", "-aCol", "Replace"}, true, ""},
        {"attachment and address-book paths",
         {"-aDst", "C:\\ATT", "-bDst", "C:\\BOOKS\\"},
         true,
         "aDst=[C:\\ATT] bDst=[C:\\BOOKS\\]"},
        {"a folder name with a backslash", {"-fldr", "A\\B"}, true, "fldr=[A\\B]"},
        {"nothing after -c", {}, true, ""},
        {"missing value at the end", {"-iset", "-fldr"}, false, "iset"},
        {"empty value", {"-fldr", "", "-iset"}, false, ""},
        {"a key where the value should be", {"-fldr", "-iset"}, false, ""},
        {"failed key keeps the earlier value", {"-user", "joe", "-eSrc"}, false, "user=[joe]"},
        {"unknown key refused", {"-xxxx", "foo", "-user", "joe"}, false, ""},
        {"short key", {"-user", "joe", "-us"}, false, "user=[joe]"},
        {"lone dash", {"-user", "joe", "-"}, false, "user=[joe]"},
        {"a file name without its key", {"CTL.TXT"}, false, ""},
        {"a second word after a value", {"-fldr", "My", "Mail"}, false, "fldr=[My]"},
        {"a second list word", {"-incl", "In", "Work"}, false, "incl=[In]"},
        {"a word after a flag", {"-iset", "no"}, false, "iset"},
        {"a flag with letters", {"-isetno"}, false, ""},
        {"a line break in a value", {"-fldr", "My\nMail"}, false, ""},
        {"a line break in a joined value", {"-fldrMy\r\nMail"}, false, ""},
        {"bCol knows no append", {"-bCol", "append"}, false, ""},
        {"aCol knows no append", {"-aCol", "append"}, false, ""},
        {"unknown collision word", {"-mcol", "merge"}, false, ""},
        {"missing collision word", {"-mcol", "-iset"}, false, ""},
        {"a folder name the file system cannot take", {"-fldr", "Eu\"x y"}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows leave out the leading -c, which is put back here.
        std::vector<std::string> arguments = {"-c"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ControlFileReader reader(arguments);
        EXPECT_EQ(reader.ParseCommandLine(), c.parsed);
        // The error text must be there exactly when parsing fails.
        EXPECT_EQ(reader.usageError().empty(), c.parsed) << reader.usageError();
        // Compared for refused rows too, which pins down what was kept up to the mistake.
        EXPECT_EQ(Describe(reader.keys()), c.values);
    }
}

// The drive's host directory stands for C:\, so root + "/EUDORA" must come out as C:\EUDORA, with
// the slashes turned round. The path of the control file is converted in the same way.
TEST_F(ControlFileReaderTest, HostPathsBecomeDosPaths) {
    const std::string root = drive.root();
    ControlFileReader reader({"-c", "-eSrc", root + "/EUDORA", "-nSrc", root + "/QP", "-aDst",
                              root + "/ATT", "-bDst", root + "/BOOKS", "-file", root + "/CTL.TXT"});
    ASSERT_TRUE(reader.ParseCommandLine());
    EXPECT_EQ(reader.keys().eudoraDir, "C:\\EUDORA");
    EXPECT_EQ(reader.keys().attachmentDir, "C:\\ATT");
    EXPECT_EQ(reader.keys().addressBookDir, "C:\\BOOKS");
    EXPECT_EQ(reader.keys().controlFilePath, "C:\\CTL.TXT");
}

TEST_F(ControlFileReaderTest, ReadsTheLinesOfTheControlFile) {
    struct Case {
        const char* name;
        std::string content;
        const char* values;
        // True unless a row says otherwise, so only refused files state it.
        bool accepted = true;
    };
    // At 6 + 2000 bytes before its line end, this goes well past the 1023 bytes a line may have.
    const std::string longLine = "-user " + std::string(2000, 'x') + "\r\n";
    // Holds zero bytes, so it is kept as an array and its length taken with sizeof; a string built
    // from the pointer alone would end at once.
    static constexpr char kGarbage[] = "\0\xff-user\x01\r\n-\0\0\0\0 -fldr a\r\n";
    // A line that does not begin with a dash continues the list of the last key on the line
    // before. After "-incl A -fldr X" the word B is therefore ignored, while after "-excl C -incl
    // D" the word E joins the include list. Another key line or a lone dash ends the list, and a
    // leading blank is enough to make "-user joe" no key line. A refused line leaves the keys read
    // before it in place; the overlong line is the exception, as the line after it is still read.
    const Case cases[] = {
        {"keys on lines", "-eSrc C:\\EUDORA\r\n-fldr Eudora -iset\r\n",
         "eSrc=[C:\\EUDORA] fldr=[Eudora] iset"},
        {"two incl keys and three continuation lines",
         "-incl In\r\nOut,Sent\r\n'A B'\r\n-incl C\r\nD\r\n", "incl=[In,Out,Sent,A,B,C,D]"},
        {"excl continuation", "-excl Trash\r\nJunk\r\n", "excl=[Trash,Junk]"},
        {"continuation after fldr ignored", "-fldr X\r\nIn\r\n", "fldr=[X]"},
        {"a quoted continuation keeps its blanks", "-incl A\r\n'In Out'  \r\n", "incl=[A,In,Out]"},
        {"more than one word on a continuation line", "-incl A\r\nIn Out\r\n-iset\r\n", "incl=[A]",
         false},
        {"a word after a quoted continuation", "-excl A\r\n'In Out' Sent\r\n", "excl=[A]", false},
        {"a blank after a comma", "-incl A\r\nX, Y\r\n", "incl=[A]", false},
        {"a key without its value", "-user joe\r\n-fldr X -user\r\n-iset\r\n",
         "user=[joe] fldr=[X]", false},
        {"continuation without a word", "-incl A\r\n \t \r\n-iset\r\n", "incl=[A]", false},
        {"an option", "-eSrc C:\\X\r\n-iset --dry-run\r\n", "eSrc=[C:\\X] iset", false},
        {"a short option", "-n\r\n-iset\r\n", "", false},
        {"a byte-order mark at the start", "\xef\xbb\xbf-user joe\r\n", "user=[joe]"},
        {"a byte-order mark on its own line", "\xef\xbb\xbf\r\n-user joe\r\n", "user=[joe]"},
        {"a byte-order mark later is text", "-incl A\r\n\xef\xbb\xbfIn\r\n",
         "incl=[A,\xef\xbb\xbfIn]"},
        {"a folder name the file system cannot take", "-fldr Old/Mail\r\n", "", false},
        {"a folder name with blanks", "-fldr 'My Mail'\r\n", "fldr=[My Mail]"},
        {"line without a dash and no list", "eSrc C:\\X\r\n-user joe\r\n", "user=[joe]"},
        {"unknown key is the last key", "-incl A -xxxx\r\nB\r\n", "incl=[A]"},
        {"the line's last key takes the continuation",
         "-incl A -fldr X\r\nB\r\n-excl C -incl D\r\nE\r\n", "fldr=[X] incl=[A,D,E] excl=[C]"},
        {"a key line ends the list", "-incl A\r\n-user joe\r\nB\r\n", "user=[joe] incl=[A]"},
        {"lone dash line", "-incl A\r\n-\r\nB\r\n", "incl=[A]"},
        {"leading blank makes a continuation", "-fldr F\r\n  -user joe\r\n", "fldr=[F]"},
        {"file key only records", "-file D:\\OTHER.TXT\r\n-user joe\r\n",
         "user=[joe] file=[D:\\OTHER.TXT]"},
        {"collision words", "-mcol append\r\n-bcol skip\r\n-acol SKIP\r\n", "mcol=1 aCol=2 bCol=2"},
        {"refused collision word stops the file", "-user a\r\n-bcol append\r\n-iset\r\n",
         "user=[a]", false},
        {"CR, LF and LF CR line ends", "-user a\r-fldr b\n\r-iset", "user=[a] fldr=[b] iset"},
        {"unbalanced quote ends with the line", "-fldr \"My Mail\r\n-user joe\r\n",
         "user=[joe] fldr=[My Mail]"},
        {"quoted dash item", "-incl 'In,-Sent'\r\n", "incl=[In,-Sent]"},
        {"empty list value then continuation", "-iset -incl -\r\nIn\r\n", "incl=[In] iset"},
        {"binary garbage", std::string(kGarbage, sizeof kGarbage - 1), "fldr=[a]"},
        {"overlong line dropped whole and refused", longLine + "-fldr F\r\n", "fldr=[F]", false},
        {"empty file", "", ""},
        {"only line ends", "\r\n\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row overwrites the same file, so the path and the part cut out below stay the same.
        drive.Write("CTL.TXT", c.content);
        ControlFileReader reader({"-c", "-file", drive.Dos("CTL.TXT")});
        // Only takes in the path; the file is not opened until ReadControlFile.
        ASSERT_TRUE(reader.ParseCommandLine());
        EXPECT_EQ(reader.ReadControlFile(), c.accepted);
        EXPECT_EQ(reader.usageError().empty(), c.accepted) << reader.usageError();
        std::string values = Describe(reader.keys());
        // The command line's own -file shows up in the description and would have to stand in
        // every row, so it is cut out. A file that holds a -file key of its own has replaced the
        // value; nothing is found then, and the row states the new one.
        const std::string filePart = "file=[" + drive.Dos("CTL.TXT") + "]";
        const size_t filePos = values.find(filePart);
        if (filePos != std::string::npos) {  // with the blank that separates it
            // At the start the blank after the part goes, elsewhere the one before it: "user=[joe]
            // file=[...]" becomes "user=[joe]". If the part is the whole text, erase stops at the
            // end of the string.
            values.erase(filePos == 0 ? 0 : filePos - 1, filePart.size() + 1);
        }
        EXPECT_EQ(values, c.values);
        EXPECT_TRUE(messages.texts().empty());
    }
}

// The line end does not count towards the limit. The key on the second line shows that reading
// goes on properly after a line that fills the buffer.
TEST_F(ControlFileReaderTest, KeepsTheLongestLineTheBufferHolds) {
    const std::string value(1023 - 6, 'v');  // "-fldr " and the value: 1023 bytes
    drive.Write("CTL.TXT", "-fldr " + value + "\r\n-user joe\r\n");
    ControlFileReader reader({"-c", "-file", drive.Dos("CTL.TXT")});
    ASSERT_TRUE(reader.ParseCommandLine());
    EXPECT_TRUE(reader.ReadControlFile());
    EXPECT_EQ(reader.keys().folderName, value);
    EXPECT_EQ(reader.keys().userName, "joe");
}

// The file sets the folder and the list, the command line sets the user, and neither source clears
// what the other gave.
TEST_F(ControlFileReaderTest, CommandLineNamesTheFileAndBothApply) {
    drive.Write("IMPORT/CTL.TXT", "-fldr Eudora\r\n-incl In\r\n");
    ControlFileReader reader({"-c", "-file", drive.Dos("IMPORT\\CTL.TXT"), "-user", "joe"});
    ASSERT_TRUE(reader.ParseCommandLine());
    EXPECT_TRUE(reader.ReadControlFile());
    EXPECT_EQ(reader.keys().userName, "joe");
    EXPECT_EQ(reader.keys().folderName, "Eudora");
    EXPECT_EQ(reader.keys().includeList, std::vector<std::string>{"In"});
}

// Without -file, reading the control file does nothing and counts as success, so a caller need not
// check for a path first.
TEST_F(ControlFileReaderTest, NoControlFileIsNotRead) {
    ControlFileReader noFile({"-c", "-user", "ann"});
    ASSERT_TRUE(noFile.ParseCommandLine());
    EXPECT_TRUE(noFile.ReadControlFile());
    EXPECT_TRUE(messages.texts().empty());
}

// A control file that is missing or cannot be read refuses the run: going on
// without its keys would do something else than the user asked.
TEST_F(ControlFileReaderTest, ControlFileThatIsMissingOrUnreadableIsRefused) {
    drive.MakeDirectory("DIR.TXT");  // exists, but is no file
    struct Case {
        const char* name;
        std::string path;
        std::string problem;
    };
    const Case cases[] = {
        {"missing", "C:\\NOPE.TXT", "the control file C:\\NOPE.TXT does not exist"},
        {"a directory", drive.Dos("DIR.TXT"),
         "the control file " + drive.Dos("DIR.TXT") + " cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlFileReader reader({"-c", "-user", "joe", "-file", c.path});
        // A path that leads nowhere still parses; the file is looked at only by ReadControlFile.
        ASSERT_TRUE(reader.ParseCommandLine());
        EXPECT_FALSE(reader.ReadControlFile());
        EXPECT_EQ(reader.usageError(), c.problem);
        EXPECT_TRUE(messages.texts().empty());
    }
}

TEST_F(ControlFileReaderTest, ReadErrorRefusesTheRun) {
    std::string content = "-user joe\r\n";
    // Grows the text to 1502 bytes, 11 for the user line and 213 times 7 for the filler, so that a
    // second read is needed and the last key lies beyond the first part.
    while (content.size() < 1500) {
        content += "-auto\r\n";
    }
    drive.Write("CTL.TXT", content + "-fldr Late\r\n");
    testing_support::FaultFileSystem faults(platform::HostFiles());
    // Installed after the control file was written, so the faults and the counts concern only the
    // reader's own calls. It refers to faults and must be declared after it.
    testing_support::ScopedFileSystem installed(faults);
    // The first read succeeds and the second fails, so the error comes when some keys have already
    // been taken in.
    faults.FailCall(testing_support::FsOperation::read, 2, platform::FsResult::ioError);
    ControlFileReader reader({"-c", "-file", drive.Dos("CTL.TXT")});
    ASSERT_TRUE(reader.ParseCommandLine());
    EXPECT_FALSE(reader.ReadControlFile());
    EXPECT_EQ(reader.usageError(), "the control file " + drive.Dos("CTL.TXT") + " cannot be read");
    EXPECT_TRUE(messages.texts().empty());
    // The file must be closed on the error path too.
    EXPECT_EQ(faults.Calls(testing_support::FsOperation::open),
              faults.Calls(testing_support::FsOperation::close));
}

TEST_F(ControlFileReaderTest, NoMemoryForTheBufferIsReported) {
    drive.Write("CTL.TXT", "-user joe\r\n");
    ControlFileReader reader({"-c", "-file", drive.Dos("CTL.TXT")});
    ASSERT_TRUE(reader.ParseCommandLine());
    // Set after parsing, so that it is the buffer for reading the file that finds no memory.
    testing_support::SetAllocationBudget(100);
    EXPECT_FALSE(reader.ReadControlFile());
    // Lifted right after the call, because this fixture has no TearDown that would do it and later
    // tests would run under the limit.
    testing_support::SetAllocationBudget(std::nullopt);
    EXPECT_TRUE(reader.keys().userName.empty());
    // Here false comes without an error text, unlike a refused file, so an empty usageError does
    // not prove success.
    EXPECT_TRUE(reader.usageError().empty());
}

// Each mistake is named in one line; in the control file with its line.
TEST_F(ControlFileReaderTest, NamesEachMistake) {
    struct Case {
        std::vector<std::string> arguments;
        const char* problem;
    };
    // Added below to the rows about a word that is neither key nor value, which keeps the table to
    // the part that differs.
    const char* const kHint =
        " (quote a value that holds blanks, and separate list items with commas)";
    // A word such as -n or --dry-run is reported as an option in the wrong place, and -fldx as an
    // unknown key. Messages repeat the value as it was typed, except that line breaks are written
    // as \n and \r so that the message stays on one line.
    const Case cases[] = {
        {{"-c", "-eSrc", "C:\\EUDROA", "-fldx", "Eudora"},
         "no key '-fldx' (a key is a dash and four letters)"},
        {{"-c", "-eSrc", "C:\\X", "--dry-run"},
         "the option '--dry-run' stands after -c; options stand before it"},
        {{"-c", "-n"}, "the option '-n' stands after -c; options stand before it"},
        {{"-c", "-mcol", "merge"}, "-mcol takes replace, append or skip, not 'merge'"},
        {{"-c", "-bCol", "Append"}, "-bCol takes replace or skip, not 'Append'"},
        {{"-c", "-aCol", "x"}, "-aCol takes replace or skip, not 'x'"},
        {{"-c", "-eSrc", "C:\\X", "-fldr"}, "-fldr has no value"},
        {{"-c", "-fldr", "My", "Mail"}, "the word 'Mail' is neither a key nor the value of one"},
        {{"-c", "-iset", "no"}, "the word 'no' is neither a key nor the value of one"},
        {{"-c", "-isetno"}, "-iset takes no value, not 'no'"},
        {{"-c", "-fldr", "My\nMail"},
         "the value 'My\\nMail' of -fldr holds a line break; a key's value is one line"},
        {{"-c", "-fldrA\r"},
         "the argument '-fldrA\\r' holds a line break; a key's value is one line"},
        {{"-c", "-fldr", "Old/Mail"},
         "the folder name 'Old/Mail' (-fldr) holds one of / : * ? \" < > |, which a folder name "
         "cannot hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        ControlFileReader reader(c.arguments);
        EXPECT_FALSE(reader.ParseCommandLine());
        std::string problem = c.problem;
        if (problem.find("neither a key") != std::string::npos)
            problem += kHint;
        EXPECT_EQ(reader.usageError(), problem);
    }

    const std::string path = drive.Dos("CTL.TXT");
    struct FileCase {
        std::string content;
        std::string problem;
    };
    const FileCase fileCases[] = {
        {"-eSrc C:\\X\r\n\r\n-fldr Mail -mcol sideways\r\n",
         "line 3: -mcol takes replace, append or skip, not 'sideways'"},
        {"-eSrc C:\\X\r\n-user\r\n-iset\r\n", "line 2: -user has no value"},
        {"-eSrc C:\\X\r\n-modern --modern\r\n",
         "line 2: the option '--modern' cannot stand in a control file; options stand before -c"},
        {"-incl In\r\n \r\n", "line 2: a list line without an item"},
        {"-incl In\n-fldr X\nA\n-excl Trash\nJunk Mail\n",
         "line 5: the list line 'Junk Mail' holds more than one word; separate the items with "
         "commas, or quote them"},
        {"-fldr ..\r\n",
         "line 1: the folder name '..' (-fldr) is . or .., which name directories "
         "of their own"},
    };
    for (const FileCase& c : fileCases) {
        SCOPED_TRACE(c.content);
        drive.Write("CTL.TXT", c.content);
        ControlFileReader refused({"-c", "-file", path});
        ASSERT_TRUE(refused.ParseCommandLine());
        EXPECT_FALSE(refused.ReadControlFile());
        // Mistakes in the file begin with its path, which the command line's own mistakes do not
        // have.
        EXPECT_EQ(refused.usageError(), path + " " + c.problem);
    }

    // The message for an overlong line has a form of its own, so it stands outside the table. The
    // x's are no key at all, yet the file is refused, because keys in a dropped line would be lost
    // unnoticed.
    drive.Write("CTL.TXT", "-fldr Mail\n" + std::string(1500, 'x') + "\n-iset\n");
    ControlFileReader dropped({"-c", "-file", path});
    ASSERT_TRUE(dropped.ParseCommandLine());
    EXPECT_FALSE(dropped.ReadControlFile());
    EXPECT_EQ(
        dropped.usageError(),
        "the control file " + path + ", line 2, is longer than 1023 bytes; its keys were not read");
}

// Text that is not a key may be a comment; a dash word that is no key is
// passed over with a warning.
TEST_F(ControlFileReaderTest, WarnsOfWhatTheControlFilePassesOver) {
    const std::string path = drive.Dos("CTL.TXT");
    // The first line starts with text and follows no list, so it is skipped without a warning,
    // even with a dash in its middle. The lone CR ends the second line, so -iset is read from the
    // third.
    drive.Write("CTL.TXT",
                "Import for Bob - the old PC\r\n-eSrc C:\\X -fldx Mail\r-iset\r\n"
                "-incl In\n-user joe\n");
    ControlFileReader reader({"-c", "-file", path});
    ASSERT_TRUE(reader.ParseCommandLine());
    // The same -fldx on the command line is a mistake that stops parsing; in the file it only
    // warns, and the keys after it still apply.
    EXPECT_TRUE(reader.ReadControlFile());
    EXPECT_EQ(reader.keys().userName, "joe");
    EXPECT_TRUE(reader.keys().importSettings);
    EXPECT_EQ(reader.warnings(),
              std::vector<std::string>{path + " line 2: no key '-fldx'; it was passed over"});
}

// After both the command line and the control file: a run that asks for
// nothing, or for a mailbox choice without the mailbox step, is refused.
TEST_F(ControlFileReaderTest, ChecksThatTheKeysAskForSomething) {
    struct Case {
        const char* commandLine;
        const char* problem;  // empty: accepted
    };
    // The missing source directory is reported first, so -iset alone gets that message. With a
    // source there must be a step to run, and -auto and -user are none. The keys -incl, -excl and
    // -aDst need -fldr even when another step is given: -iset with -incl is refused although there
    // would be settings to import.
    const Case cases[] = {
        {"-c -eSrc C:\\X -fldr Mail", ""},
        {"-c -eSrc C:\\X -bDst C:\\B\\", ""},
        {"-c -eSrc C:\\X -iset", ""},
        {"-c -eSrc C:\\X -fldr Mail -incl In -excl Out -aDst C:\\A", ""},
        {"-c -iset", "no Eudora directory was given (-eSrc DIR)"},
        {"-c", "no Eudora directory was given (-eSrc DIR)"},
        {"-c -eSrc C:\\X",
         "nothing to do: give -fldr (mailboxes), -bDst (address books) or -iset (settings)"},
        {"-c -eSrc C:\\X -auto -user joe",
         "nothing to do: give -fldr (mailboxes), -bDst (address books) or -iset (settings)"},
        {"-c -eSrc C:\\X -iset -incl In", "-incl chooses mailboxes, which only -fldr imports"},
        {"-c -eSrc C:\\X -iset -excl In", "-excl chooses mailboxes, which only -fldr imports"},
        {"-c -eSrc C:\\X -bDst C:\\B\\ -aDst C:\\A",
         "-aDst copies the attachments of the mailboxes, which only -fldr imports"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        ControlFileReader reader(testing_support::Arguments(c.commandLine));
        // Each row is well formed, so a refusal can come only from CheckRequest. No control file
        // is read, as no row names one.
        ASSERT_TRUE(reader.ParseCommandLine());
        EXPECT_EQ(reader.CheckRequest(), std::string(c.problem).empty());
        EXPECT_EQ(reader.usageError(), c.problem);
    }
}

// Lines and command lines made of the bytes the parser reacts to: whatever
// they hold, parsing ends, and without a crash.
TEST_F(ControlFileReaderTest, SurvivesArbitraryBytes) {
    // The letters spell four keys, so random picks can form real ones besides the quotes, blanks,
    // commas and line ends. Taking the length with sizeof keeps the zero byte inside the alphabet.
    static constexpr char kBytes[] = "-'\", \t\r\nuserinclexclmcol\0\xff";
    const std::string alphabet(kBytes, sizeof kBytes - 1);
    // The fixed seed gives the same sequence on every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    // Both ends are included, so a text has 0 to 40 bytes.
    std::uniform_int_distribution<size_t> length(0, 40);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        for (size_t n = length(random); n > 0; --n) {
            text += alphabet[pick(random)];
        }
        std::vector<std::string> arguments = {"-c"};
        // A real argument cannot hold a zero byte, so the text is cut at each one: "a", zero, "b"
        // gives two arguments. Two zeros in a row give an empty argument. When no zero is left,
        // min turns npos into the text's end, and the loop stops.
        for (size_t start = 0; start < text.size();) {
            const size_t end = std::min(text.find('\0', start), text.size());
            arguments.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        // The same reader takes the command line and then the lines, so OnLine also starts from
        // whatever keys the arguments left behind.
        ControlFileReader reader(arguments);
        (void)reader.ParseCommandLine();
        bool done = false;
        // Every other line continues an -incl list.
        if (round % 2 == 0) {
            // Starts a list, so that a text without a leading dash goes down the continuation
            // path; in odd rounds it meets whatever state the command line left.
            static constexpr std::string_view kListLine = "-incl A";
            (void)reader.OnLine(kListLine.data(), static_cast<uint32_t>(kListLine.size()), done);
        }
        // The text goes in whole with its length, so zero bytes and line ends reach OnLine inside
        // a line.
        if (!text.empty()) {
            (void)reader.OnLine(text.data(), static_cast<uint32_t>(text.size()), done);
        }
    }
}

}  // namespace
