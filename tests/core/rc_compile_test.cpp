// The resource compiler run on scripts made for the test: what it accepts,
// and the file:line diagnostic that stops the build on anything else.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_drive.h"

namespace {

struct CompileRun {
    int status = 0;
    std::string output;       // the generated source; empty when none was written
    std::string diagnostics;  // standard error
};

// Writes the script to the scratch drive and runs the compiler through the shell, output path
// first and script second. std::system waits for it to end, so the two result files can be read
// straight after. status is the raw result of that call; the tests use it just as zero or not
// zero.
CompileRun Compile(const testing_support::TempDrive& scratch, const std::string& script) {
    scratch.Write("test.rc", script);
    const std::string command = "'" PRIMPORT_BINARY_DIR "/resources/rc_compile' '" +
                                scratch.Host("out.cpp") + "' '" + scratch.Host("test.rc") +
                                "' 2> '" + scratch.Host("errors.txt") + "'";
    CompileRun run;
    run.status = std::system(command.c_str());
    run.output = scratch.Read("out.cpp");
    run.diagnostics = scratch.Read("errors.txt");
    return run;
}

TEST(ResourceCompiler, AcceptsTheScriptSyntax) {
    testing_support::TempDrive scratch;
    // The expected rows follow from the bytes. The first string is a, quote, b, backslash, c, CR
    // and LF, 7 in all, with CR and LF written as octal escapes. The UTF-8 character E5 BE A9
    // becomes 95 9C in code page 932, after a length byte of 2. The empty list still takes 2
    // bytes, its zero count. Layout values are little-endian words: -1 is FF FF and 32767 is FF
    // 7F.
    const CompileRun run = Compile(scratch,
                                   "// a comment\n"
                                   "STRINGTABLE\n"
                                   "BEGIN\n"
                                   "    5, \"a\\\"b\\\\c\\r\\n\"  // the escapes\n"
                                   "    6 \"no comma\"\n"
                                   "END\n"
                                   "#pragma code_page(932)\n"
                                   "7 13000 \"\xE5\xBE\xA9\"\n"
                                   "#pragma code_page(1252)\n"
                                   "8 12000 { }\n"
                                   "9 14000 { -1, 0, 1, 32767 }\n");
    ASSERT_EQ(run.status, 0) << run.diagnostics;
    EXPECT_NE(run.output.find(R"({5, "a\"b\\c\015\012", 7})"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(R"({6, "no comma", 8})"), std::string::npos);
    EXPECT_NE(run.output.find("0x02, 0x95, 0x9C,"), std::string::npos) << "Shift-JIS bytes";
    EXPECT_NE(run.output.find("{12000, 8, kData12000_8, 2}"), std::string::npos);
    EXPECT_NE(run.output.find("0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00, 0xFF, 0x7F,"),
              std::string::npos);
}

TEST(ResourceCompiler, CompilesDialogTemplates) {
    testing_support::TempDrive scratch;
    const CompileRun run = Compile(scratch,
                                   "7 DIALOG 0, 0, 300, -2\n"
                                   "CAPTION \"Hi\"\n"
                                   "STYLE MODALFRAME HIDDEN\n"
                                   "FONT 8, \"F\"\n"
                                   "BEGIN\n"
                                   "    LTEXT \"ab\", 1006, 1, 2, 3, 4\n"
                                   "    ICON 414, 9, 0, 0, 1, 1, HIDDEN NOTIFY\n"
                                   "END\n");
    ASSERT_EQ(run.status, 0) << run.diagnostics;
    // Words are little-endian: 300 is 2C 01, id 1006 is EE 03, icon 414 is 9E 01. The header takes
    // 18 bytes, the LTEXT 18 with its two letters and the ICON 16, which gives the 52 checked at
    // the end. The line breaks after twelve bytes are part of the expected text, so a change in
    // how the generator wraps its output breaks this test too.
    const char* expected =
        // rectangle, style, caption, font, two controls
        "0x00, 0x00, 0x00, 0x00, 0x2C, 0x01, 0xFE, 0xFF, 0x06, 0x00, 0x02, 0x48,"
        "\n    0x69, 0x08, 0x01, 0x46, 0x02, 0x00,"
        // LTEXT 1006: kind 1, no flags, 1,2 3x4, no icon, "ab"
        " 0xEE, 0x03, 0x01, 0x00, 0x00, 0x01,"
        "\n    0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x00, 0x00, 0x02, 0x61, 0x62,"
        // ICON 9: kind 9, HIDDEN | NOTIFY, 0,0 1x1, icon 414, no text
        "\n    0x09, 0x00, 0x09, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,"
        "\n    0x00, 0x9E, 0x01, 0x00,";
    EXPECT_NE(run.output.find(expected), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("{5, 7, kData5_7, 52}"), std::string::npos) << run.output;
}

TEST(ResourceCompiler, EmbedsPictureFilesBesideTheScript) {
    testing_support::TempDrive scratch;
    // The length is passed because the bytes hold a NUL, at which a plain literal would end. Both
    // resources must carry the three bytes as they are.
    scratch.Write("pic.bmp", std::string("B\0M", 3));
    const CompileRun run = Compile(scratch, "3 BITMAP \"pic.bmp\"\n4 ICON \"pic.bmp\"\n");
    ASSERT_EQ(run.status, 0) << run.diagnostics;
    EXPECT_NE(run.output.find("{2, 3, kData2_3, 3}"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("{3, 4, kData3_4, 3}"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("0x42, 0x00, 0x4D,"), std::string::npos) << run.output;
}

TEST(ResourceCompiler, StopsAtMalformedScripts) {
    struct Case {
        const char* name;
        std::string script;
        int line;
        const char* says;
    };
    // The line is the one where the mistake shows: the second definition for a repeated id, the
    // entry itself for a long list item, and the last line with text for a block that is not
    // closed. 256 characters are one more than a length byte can count, and 32768 is one more than
    // a signed word holds.
    const Case cases[] = {
        {"unclosed text", "1 13000 \"open\n", 1, "not closed"},
        {"unknown escape", "\n1 13000 \"\\t\"\n", 2, "unknown escape"},
        {"text too long for its length byte", "1 13000 \"" + std::string(256, 'x') + "\"\n", 1,
         "255 at most"},
        {"list entry too long", "1 12000 {\n\"a\",\n\"" + std::string(300, 'x') + "\"\n}\n", 3,
         "255 at most"},
        {"same id twice", "1 13000 \"a\"\n1 13000 \"b\"\n", 2, "defined twice"},
        {"same string twice", "STRINGTABLE {\n1, \"a\"\n1, \"b\"\n}\n", 3, "defined twice"},
        {"unknown type", "1 15000 \"a\"\n", 1, "unknown resource type"},
        {"three layout values", "1 14000 { 1, 2, 3 }\n", 1, "expected"},
        {"layout value out of range", "1 14000 { 1, 2, 3, 32768 }\n", 1, "-32768 to 32767"},
        {"id 0", "0 13000 \"a\"\n", 1, "1 to 65535"},
        {"character outside code page 932", "#pragma code_page(932)\n1 13000 \"\xC3\xA9\"\n", 2,
         "code page 932"},
        {"character outside code page 1252", "1 13000 \"\xE5\xBE\xA9\"\n", 1, "code page 1252"},
        {"unknown directive", "#include \"x.h\"\n", 1, "unknown directive"},
        {"unclosed string table", "STRINGTABLE {\n1, \"a\"\n", 2, "not closed"},
        {"stray word", "DIALOG\n", 1, "unknown word"},
        {"unknown dialog statement", "1 DIALOG 0, 0, 9, 9\nMENU\n{ }\n", 2,
         "unknown dialog statement"},
        {"unknown control", "1 DIALOG 0, 0, 9, 9\n{\nBITMAP 1, 2, 3, 4, 5\n}\n", 3,
         "unknown control"},
        {"unknown control flag", "1 DIALOG 0, 0, 9, 9\n{\nFRAME 1, 2, 3, 4, 5, SHINY\n}\n", 3,
         "flag expected"},
        {"control without text", "1 DIALOG 0, 0, 9, 9\n{\nLTEXT 1, 2, 3, 4, 5\n}\n", 3,
         "quoted text"},
        {"missing picture", "\n7 BITMAP \"nothing.bmp\"\n", 2, "cannot read the picture"},
        {"picture without a name", "7 ICON 5\n", 1, "file name"},
        {"unclosed dialog", "1 DIALOG 0, 0, 9, 9\n{\nFRAME 1, 2, 3, 4, 5\n", 3, "not closed"},
    };
    // One drive serves all cases, so the check for empty output also depends on no earlier case
    // having written out.cpp.
    testing_support::TempDrive scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CompileRun run = Compile(scratch, c.script);
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.output, "") << "no output after an error";
        // The diagnostic must begin with file and line. substr stops at the end of a shorter
        // message without throwing, so an empty one fails the comparison instead of ending the
        // test.
        const std::string where =
            scratch.Host("test.rc") + ":" + std::to_string(c.line) + ": error: ";
        EXPECT_EQ(run.diagnostics.substr(0, where.size()), where) << run.diagnostics;
        EXPECT_NE(run.diagnostics.find(c.says), std::string::npos) << run.diagnostics;
    }
}

}  // namespace
