/*
 * Checks GetPrivateProfileString, which reads one value from an INI file or, without a key, lists
 * names. The table tests pass their bytes through QueryOver, which serves them as a file in
 * memory; ValueOf and ListOf add a buffer of '#' bytes, so that untouched bytes can be told from
 * written ones. Further tests cover lines longer than the reader holds, binary content, the search
 * in the Windows directory on a temporary drive, and a read that fails midway.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/fault_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/temp_drive.h"

namespace {

using platform::GetPrivateProfileString;
using platform::kIniLineLimit;

// The bytes as an INI file of a file system in memory, read through the
// program's own path.
uint32_t QueryOver(const char* section, const char* key, const char* defaultValue, char* buffer,
                   uint32_t size, std::string_view ini) {
    constexpr std::string_view kPath = "C:\\TEST.INI";
    testing_support::MemoryFileSystem files;
    EXPECT_TRUE(files.AddFile(kPath, ini));
    // Declared after files, so the previous file system is back in place before files is
    // destroyed.
    testing_support::ScopedFileSystem scoped(files);
    return GetPrivateProfileString(section, key, defaultValue, buffer, size, kPath);
}

// The two can disagree: a value with a NUL inside is counted in full, but text ends at that NUL.
struct Read {
    uint32_t count;
    std::string text;  // the buffer up to its first NUL
};

// The size must be at least 1, because text is read up to the NUL that the call writes. Size 0 is
// tested with QueryOver directly.
Read ValueOf(std::string_view ini, const char* section, const char* key, uint32_t size = 256,
             const char* defaultValue = "") {
    std::vector<char> buffer(size + 1, '#');
    const uint32_t count = QueryOver(section, key, defaultValue, buffer.data(), size, ini);
    return {count, std::string(buffer.data())};
}

// The first count bytes of a list read and the two after them (the buffer
// starts out as '#' bytes).
std::string ListOf(std::string_view ini, const char* section, uint32_t size, uint32_t& count) {
    // A null key asks for the list of names. For ann and bob the count is 8, each name with its
    // own NUL, and the two further bytes show the closing NUL and one untouched '#'. The minimum
    // keeps a full buffer from being read past its end.
    std::vector<char> buffer(size, '#');
    count = QueryOver(section, nullptr, "", buffer.data(), size, ini);
    return std::string(buffer.data(), std::min<size_t>(count + 2, size));
}

// The count is the length of the text without its final NUL, for a default just as for a value
// found.
struct ValueCase {
    const char* name;
    const char* ini;
    const char* section;
    const char* key;
    const char* defaultValue;
    uint32_t size;
    uint32_t count;
    const char* text;
};

// The first matching key ends the search, even with an empty value: k= gives an empty text and
// neither the default nor a later k=2. A section may occur several times and is searched in each
// place, so k=3 in [a] is found for A. Cutting leaves size - 1 characters: abcdef in 4 bytes gives
// abc and the count 3, the same as abc, which just fits.
const ValueCase kValueCases[] = {
    {"plain", "[S]\r\nk=v\r\n", "S", "k", "", 256, 1, "v"},
    {"names ignore case", "[SeTTings]\nPOPAccount=a@b", "settings", "popaccount", "", 256, 3,
     "a@b"},
    {"blanks trimmed", "[ S ]\n \t k \t=  v  x \t\n", "S", "k", "", 256, 4, "v  x"},
    {"double quotes removed", "[S]\nk=\"  v \"", "S", "k", "", 256, 4, "  v "},
    {"single quotes removed", "[S]\nk='v'", "S", "k", "", 256, 1, "v"},
    {"one pair of quotes only", "[S]\nk=\"\"v\"\"", "S", "k", "", 256, 3, "\"v\""},
    {"mismatched quotes kept", "[S]\nk=\"v'", "S", "k", "", 256, 3, "\"v'"},
    {"lone quote kept", "[S]\nk=\"", "S", "k", "", 256, 1, "\""},
    {"first duplicate wins", "[S]\nk=1\nK=2\n", "S", "k", "", 256, 1, "1"},
    {"later section of the same name", "[A]\nx=1\n[B]\nk=2\n[a]\nk=3", "A", "k", "", 256, 1, "3"},
    {"key of another section", "[A]\nx=1\n[B]\nk=2", "A", "k", "d", 256, 1, "d"},
    {"comment line", "[S]\n;k=1\n  ; k=2\nk=3", "S", "k", "", 256, 1, "3"},
    {"commented section header", "[S]\n;[T]\nk=1", "S", "k", "", 256, 1, "1"},
    {"line without equals is no key", "[S]\nk\nk=2", "S", "k", "", 256, 1, "2"},
    {"key before any section", "k=1\n[S]\nx=2", "S", "k", "d", 256, 1, "d"},
    {"empty value", "[S]\nk=\nk=2", "S", "k", "d", 256, 0, ""},
    {"missing key gives default", "[S]\nx=1", "S", "k", "dflt", 256, 4, "dflt"},
    {"missing section gives default", "[T]\nk=1", "S", "k", "dflt", 256, 4, "dflt"},
    {"default without trailing blanks", "", "S", "k", "d  ", 256, 1, "d"},
    {"no default", "", "S", "k", nullptr, 256, 0, ""},
    {"CR only line ends", "[S]\rx=1\rk=2\r", "S", "k", "", 256, 1, "2"},
    {"LF CR line ends", "[S]\n\rk=2\n\r", "S", "k", "", 256, 1, "2"},
    {"header with trailing text", "[S] ; note\nk=2", "S", "k", "", 256, 1, "2"},
    {"header without bracket is no header", "[T]\nk=1\n[S\nk=2", "S", "k", "d", 256, 1, "d"},
    {"value cut to size - 1", "[S]\nk=abcdef", "S", "k", "", 4, 3, "abc"},
    {"value filling the buffer", "[S]\nk=abc", "S", "k", "", 4, 3, "abc"},
    {"value one shorter", "[S]\nk=ab", "S", "k", "", 4, 2, "ab"},
    {"default cut", "", "S", "k", "abcdef", 4, 3, "abc"},
    {"size one", "[S]\nk=abc", "S", "k", "", 1, 0, ""},
    {"equals in value", "[S]\nk=a=b", "S", "k", "", 256, 3, "a=b"},
    {"equals in header", "[a=b]\nk=1", "a=b", "k", "", 256, 1, "1"},
};

TEST(IniValueTest, ReadsValuesAsTheWindowsServiceDoes) {
    for (const ValueCase& c : kValueCases) {
        SCOPED_TRACE(c.name);
        const Read read = ValueOf(c.ini, c.section, c.key, c.size, c.defaultValue);
        EXPECT_EQ(read.count, c.count);
        EXPECT_EQ(read.text, c.text);
    }
}

TEST(IniValueTest, SizeZeroTouchesNothing) {
    // No byte may change, not even for a final NUL, as the buffer counts as having no room at all.
    char buffer[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(QueryOver("S", "k", "d", buffer, 0, "[S]\nk=v"), 0u);
    EXPECT_EQ(std::string(buffer, 4), "####");
}

// The strings are built with explicit lengths, since a plain literal would end at the first NUL.
struct ListCase {
    const char* name;
    const char* ini;
    const char* section;  // nullptr: the section names
    uint32_t size;
    uint32_t count;
    std::string bytes;  // count bytes and the two after them, within size
};

// A list that fits has a count of at most size - 1: alpha and beta with their NULs take 11 of 12
// bytes. A cut list reports size - 2 and ends in two NULs: with 10 bytes, alpha, a NUL and be make
// 8. Callers can thus tell a cut list from an exact fit by the count alone.
const ListCase kListCases[] = {
    {"keys in file order, trimmed", "[Users]\nann=C:\\a\n  bob  = x\n[Other]\nz=1\n", "users", 64,
     8, std::string("ann\0bob\0\0#", 10)},
    {"keys of every section of the name", "[U]\na=1\n[V]\nb=2\n[U]\nc=3", "U", 64, 4,
     std::string("a\0c\0\0#", 6)},
    {"duplicates listed", "[U]\na=1\nA=2", "U", 64, 4, std::string("a\0A\0\0#", 6)},
    {"comments and bare words left out", "[U]\n;x=1\nword\na=1", "U", 64, 2,
     std::string("a\0\0#", 4)},
    {"empty section", "[U]\n[V]\na=1", "U", 64, 0, std::string("\0\0", 2)},
    {"missing section", "[V]\na=1", "U", 64, 0, std::string("\0\0", 2)},
    {"exact fit is not cut", "[U]\nalpha=1\nbeta=2", "U", 12, 11,
     std::string("alpha\0beta\0\0", 12)},
    {"last name cut", "[U]\nalpha=1\nbeta=2", "U", 10, 8, std::string("alpha\0be\0\0", 10)},
    {"cut at a name boundary", "[U]\nalpha=1\nbeta=2", "U", 8, 6, std::string("alpha\0\0\0", 8)},
    {"cut after an exactly full list", "[U]\nab=1\ncd=2", "U", 4, 2, std::string("ab\0\0", 4)},
    {"size one", "[U]\na=1", "U", 1, 0, std::string("\0", 1)},
    {"section names", "[A]\n[B]\nk=v\n;[X]\n[ C ]", nullptr, 64, 6, std::string("A\0B\0C\0\0#", 8)},
    {"section names cut", "[Alpha]\n[Beta]", nullptr, 9, 7, std::string("Alpha\0B\0\0", 9)},
};

TEST(IniListTest, ListsNamesAsTheWindowsServiceDoes) {
    for (const ListCase& c : kListCases) {
        SCOPED_TRACE(c.name);
        uint32_t count = 0;
        const std::string bytes = ListOf(c.ini, c.section, c.size, count);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST(IniLongLineTest, LineUpToTheLimitIsReadWholeAcrossRefills) {
    // The value's line crosses the line buffer's refill point at every offset.
    const std::string value(kIniLineLimit - 3, 'v');  // "k=" + value + LF fills the limit
    // The line of k starts at offset padding + 6, after "[S]", its LF, the semicolon and the LF of
    // the comment. The loop therefore moves that start from 34 bytes before the limit to 46 bytes
    // after it.
    for (size_t padding = kIniLineLimit - 40; padding <= kIniLineLimit + 40; ++padding) {
        SCOPED_TRACE(padding);
        const std::string ini = "[S]\n;" + std::string(padding, 'c') + "\nk=" + value + "\n";
        // Twice the limit leaves ample room, so a shortened value could come only from the line
        // buffer and not from the caller's.
        const Read read = ValueOf(ini, "S", "k", 2 * kIniLineLimit);
        // Assertions stop at the first bad padding instead of printing the huge strings for each
        // of the 81 rounds.
        ASSERT_EQ(read.count, value.size());
        ASSERT_EQ(read.text, value);
    }
}

TEST(IniLongLineTest, LongerLineCountsAsCut) {
    // No line end stands before [T], so it belongs to the overlong line. If the reader took up
    // again in mid-line, [T] would open a new section and next would no longer be found in S.
    const std::string ini =
        "[S]\nk=" + std::string(2 * kIniLineLimit, 'x') + "[T]\nnext = after \n";
    // The program's 1024-byte reads see a cut value.
    Read read = ValueOf(ini, "S", "k", 1024);
    EXPECT_EQ(read.count, 1023u);
    EXPECT_EQ(read.text, std::string(1023, 'x'));
    // A buffer larger than the held part still learns that the value is cut.
    read = ValueOf(ini, "S", "k", 3 * kIniLineLimit);
    // The count says size - 1, the sign of a cut value, although fewer characters are available.
    EXPECT_EQ(read.count, 3 * kIniLineLimit - 1);
    // The held part of the line includes "k=", which leaves the limit less 2 for the value.
    EXPECT_EQ(read.text, std::string(kIniLineLimit - 2, 'x'));
    // The rest of the long line is no header, and the next line is read.
    EXPECT_EQ(ValueOf(ini, "S", "next").text, "after");
}

// The count of such a value covers the whole buffer, so all of it is written:
// the held part, then NULs.
TEST(IniLongLineTest, CutValueLeavesNoUnwrittenByteWithinItsCount) {
    const std::string ini = "[S]\nk=" + std::string(2 * kIniLineLimit, 'x') + "\n";
    const uint32_t size = 3 * kIniLineLimit;
    std::vector<char> buffer(size, '#');
    // Asserted first, because the checks below rely on the count covering everything up to the
    // last byte.
    ASSERT_EQ(QueryOver("S", "k", "", buffer.data(), size, ini), size - 1);
    const size_t held = kIniLineLimit - 2;
    EXPECT_EQ(std::string(buffer.data(), held), std::string(held, 'x'));
    // Any '#' left over would show a byte that the count includes but the call did not write.
    EXPECT_EQ(std::string(buffer.data() + held, size - held), std::string(size - held, '\0'));
}

TEST(IniBinaryTest, BinaryBytesNeitherCrashNorInventKeys) {
    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(1 << 20, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    // Noise alone: only what happens to look like a key can be found.
    EXPECT_EQ(ValueOf(noise, "Users", "CurrentUser", 256, "d").text, "d");
    uint32_t count = 0;
    // The result is not compared, as the noise may well contain something like a header; the call
    // just has to come back.
    ListOf(noise, nullptr, 64 * 1024, count);
    // A section after the noise is still found.
    const std::string ini = noise + "\r\n[Users]\r\nann=C:\\ann\r\n";
    EXPECT_EQ(ValueOf(ini, "Users", "ann").text, "C:\\ann");
    EXPECT_EQ(ListOf(ini, "Users", 64, count), std::string("ann\0\0#", 6));
}

TEST(IniBinaryTest, NulBytesAreOrdinaryBytes) {
    // The length 13 takes in the NUL, at which the literal would otherwise end. The value is a,
    // NUL, b, hence the count 3, and the line goes on to its LF, so m is still found.
    const std::string ini("[S]\nk=a\0b\nm=1", 13);
    const Read read = ValueOf(ini, "S", "k");
    EXPECT_EQ(read.count, 3u);
    EXPECT_EQ(ValueOf(ini, "S", "m").text, "1");
}

// These tests read real files through the host file system, with the temporary drive as C.
class IniFileTest : public ::testing::Test {
  protected:
    testing_support::TempDrive drive;
};

TEST_F(IniFileTest, NameWithoutDirectoryIsFoundInTheWindowsDirectory) {
    // Both the directory and the file are spelt in another case than the one asked for, so the
    // lookup has to ignore case in each component.
    drive.Write("Windows/LMVD.INI", "[Users]\nann=C:\\ANN\n");
    char buffer[64];
    EXPECT_EQ(GetPrivateProfileString("Users", "ann", "", buffer, sizeof buffer, "lmvd.ini"), 6u);
    EXPECT_STREQ(buffer, "C:\\ANN");
}

TEST_F(IniFileTest, PathWithDirectoryIsReadAsGiven) {
    drive.Write("EUDORA/Eudora.ini", "[Settings]\r\nRealName=Ann Lee\r\n");
    // A decoy of the same name: reading Wrong would mean that the Windows directory was searched
    // in spite of the given path.
    drive.Write("WINDOWS/Eudora.ini", "[Settings]\r\nRealName=Wrong\r\n");
    char buffer[64];
    const std::string path = drive.Dos("EUDORA\\eudora.ini");
    EXPECT_EQ(GetPrivateProfileString("Settings", "RealName", "", buffer, sizeof buffer, path), 7u);
    EXPECT_STREQ(buffer, "Ann Lee");
}

TEST_F(IniFileTest, MissingFileGivesTheDefaultAndAnEmptyList) {
    char buffer[16];
    EXPECT_EQ(GetPrivateProfileString("Users", "ann", "none", buffer, sizeof buffer, "lmvd.ini"),
              4u);
    EXPECT_STREQ(buffer, "none");
    // Filled again so that the two NULs checked below must come from this call and not from the
    // one before.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(GetPrivateProfileString("Users", nullptr, "", buffer, sizeof buffer, "lmvd.ini"), 0u);
    EXPECT_EQ(std::string(buffer, 2), std::string("\0\0", 2));
    // A directory of that name is no file either.
    drive.MakeDirectory("WINDOWS/lmvd.ini");
    EXPECT_EQ(GetPrivateProfileString("Users", "ann", "none", buffer, sizeof buffer, "lmvd.ini"),
              4u);
}

TEST_F(IniFileTest, HugeFileIsStreamedToTheEnd) {
    std::string ini = "[Other]\r\n";
    const std::string line = "key=" + std::string(100, 'v') + "\r\n";
    // Some 32 MiB of another section come before the wanted one, so the whole file has to be read
    // to find the key.
    while (ini.size() < (32u << 20))
        ini += line;
    ini += "[Users]\r\nlast=found\r\n";
    drive.Write("WINDOWS/lmvd.ini", ini);
    char buffer[64];
    EXPECT_EQ(GetPrivateProfileString("Users", "last", "", buffer, sizeof buffer, "lmvd.ini"), 5u);
    EXPECT_STREQ(buffer, "found");
}

TEST_F(IniFileTest, ReadErrorEndsTheFileThereAndClosesIt) {
    // The long comment puts late=2 far behind the start, beyond the point where reading breaks
    // off.
    drive.Write("WINDOWS/lmvd.ini",
                "[Users]\nfirst=1\n;" + std::string(3 * kIniLineLimit, 'c') + "\nlate=2\n");
    testing_support::FaultFileSystem faults(platform::HostFiles());
    // Must come after faults, so that it is undone while faults still exists.
    testing_support::ScopedFileSystem installed(faults);
    faults.FailCall(testing_support::FsOperation::read, 2, platform::FsResult::ioError);
    char buffer[64];
    EXPECT_EQ(GetPrivateProfileString("Users", "late", "d", buffer, sizeof buffer, "lmvd.ini"), 1u);
    EXPECT_STREQ(buffer, "d");
    // A missing file would give the default as well; the fired fault shows that the file was
    // really being read.
    EXPECT_EQ(faults.FaultsFired(), 1u);
    // As many closes as opens means that the file is not left open when reading ends in an error.
    EXPECT_EQ(faults.Calls(testing_support::FsOperation::close),
              faults.Calls(testing_support::FsOperation::open));
}

}  // namespace
