/*
 * Runs the path edits and the file name extraction over tables of inputs and expected results. The
 * edits change a string in place but take different arguments, so small lambdas bind the extra
 * argument and give each edit the same shape. One loop can then copy an input, apply the edit and
 * compare, with the operation's name in the trace to tell the rows apart.
 */
#include "core/path_utils.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The operation's name serves only the failure trace; what runs is apply, so a new row has to name
// both correctly.
struct EditCase {
    const char* operation;
    std::function<void(std::string&)> apply;
    std::string input;
    std::string expected;
};

TEST(PathUtilsTest, StringOperations) {
    using namespace core;
    const auto addBackslash = [](std::string& p) { AddTrailingBackslash(p); };
    // The inner lambda keeps a view and not a copy of the name, so the argument must outlive the
    // table. The string literals passed below do.
    const auto append = [](std::string_view name) {
        return [name](std::string& p) { AppendPathComponent(p, name); };
    };
    const auto directoryOf = [](std::string& p) { DirectoryOf(p); };
    const auto appendExtension = [](std::string_view e) {
        return [e](std::string& p) { AppendExtension(p, e); };
    };
    const auto replaceExtension = [](std::string_view e) {
        return [e](std::string& p) { ReplaceExtension(p, e); };
    };
    const auto dashes = [](std::string& p) { BackslashesToDashes(p); };
    const auto collapse = [](std::string& p) { CollapseDoubleBackslashes(p); };

    // Some edges are easy to break. An empty path gets no backslash, which would turn it into the
    // root. DirectoryOf takes "C:\A\" up to "C:\" but leaves the root as it is. An empty extension
    // appends nothing, yet replacing with an empty one keeps the dot, as in "IN.". Runs of two or
    // three backslashes both shrink to one, and bytes above 0x7F pass unchanged.
    const EditCase cases[] = {
        {"AddTrailingBackslash", addBackslash, "C:\\EUDORA", "C:\\EUDORA\\"},
        {"AddTrailingBackslash", addBackslash, "C:\\", "C:\\"},
        {"AddTrailingBackslash", addBackslash, "", ""},
        {"AppendPathComponent", append("IN.MBX"), "C:\\EUDORA", "C:\\EUDORA\\IN.MBX"},
        {"AppendPathComponent", append("IN.MBX"), "C:\\EUDORA\\", "C:\\EUDORA\\IN.MBX"},
        {"AppendPathComponent", append("IN.MBX"), "", "IN.MBX"},
        {"DirectoryOf", directoryOf, "C:\\PROFILE\\PREFS.JS", "C:\\PROFILE\\"},
        {"DirectoryOf", directoryOf, "C:\\A\\", "C:\\"},
        {"DirectoryOf", directoryOf, "C:\\", "C:\\"},
        {"DirectoryOf", directoryOf, "PREFS.JS", "PREFS.JS\\"},
        {"AppendExtension", appendExtension("toc"), "IN", "IN.toc"},
        {"AppendExtension", appendExtension(".toc"), "IN", "IN.toc"},
        {"AppendExtension", appendExtension("toc"), "IN.", "IN.toc"},
        {"AppendExtension", appendExtension("toc"), "", ".toc"},
        {"AppendExtension", appendExtension(""), "IN", "IN"},
        {"AppendExtension", appendExtension("."), "IN", "IN"},
        {"ReplaceExtension", replaceExtension("toc"), "C:\\EUDORA\\IN.MBX", "C:\\EUDORA\\IN.toc"},
        {"ReplaceExtension", replaceExtension(".toc"), "IN", "IN.toc"},
        {"ReplaceExtension", replaceExtension(".mbz"), "IN.MBX", "IN.mbz"},
        {"ReplaceExtension", replaceExtension(""), "IN.MBX", "IN."},
        {"BackslashesToDashes", dashes, "WORK\\PROJECTS\\", "WORK-PROJECTS-"},
        {"BackslashesToDashes", dashes, "\x81\\\xE4", "\x81-\xE4"},
        {"CollapseDoubleBackslashes", collapse, "C:\\\\A\\\\\\B\\C", "C:\\A\\B\\C"},
        {"CollapseDoubleBackslashes", collapse, "\\\\", "\\"},
        {"CollapseDoubleBackslashes", collapse, "C:\\A", "C:\\A"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " of \"" + c.input + "\"");
        std::string path = c.input;
        c.apply(path);
        EXPECT_EQ(path, c.expected);
    }
}

TEST(PathUtilsTest, FileNameOf) {
    struct Case {
        const char* path;
        bool dropExtension;
        const char* expected;
    };
    // Only the last dot of the last component starts an extension: ARCHIVE.2024.MBX keeps ".2024",
    // and the dot in OLD.DIR is not taken for one. A path that ends in a backslash has an empty
    // file name.
    const Case cases[] = {
        {"C:\\EUDORA\\IN.MBX", false, "IN.MBX"},
        {"C:\\EUDORA\\IN.MBX", true, "IN"},
        {"C:\\EUDORA\\ARCHIVE.2024.MBX", true, "ARCHIVE.2024"},
        {"C:\\OLD.DIR\\IN", true, "IN"},
        {"NNDBASE.TXT", true, "NNDBASE"},
        {"C:\\EUDORA\\", false, ""},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(core::FileNameOf(c.path, c.dropExtension), c.expected);
    }
}

}  // namespace
