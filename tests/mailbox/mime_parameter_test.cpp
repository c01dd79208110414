/*
 * Checks the helpers for attachment names with small tables: cutting a path to its last component,
 * writing a name as a MIME parameter, and telling a bare name from one that leads elsewhere.
 */
#include "mailbox/mime_parameter.h"

#include <gtest/gtest.h>

#include <string>

#include "mailbox/embedded_content.h"

namespace {

using mailbox::BareFileName;
using mailbox::FileNameParameter;
using mailbox::IsBareFileName;

TEST(MimeParameterTest, BareFileNameIsTheLastComponent) {
    // Both slashes and the drive colon end the directory part. A path that ends in a separator
    // leaves an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\EUDORA\\attach\\a.doc", "a.doc"},
        {"a.doc", "a.doc"},
        {"/srv/x/b.txt", "b.txt"},
        {"C:c.txt", "c.txt"},
        {"dir\\", ""},
    };
    for (const auto& [path, name] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(BareFileName(path), name);
    }
}

TEST(MimeParameterTest, QuotedOrEncoded) {
    struct Case {
        std::string name;
        bool encode8Bit;
        std::string parameter;
    };
    // With encode8Bit set, a single byte above 0x7F switches the whole name to the percent form,
    // where a blank becomes %20. ASCII names stay quoted.
    const Case cases[] = {
        {"a.txt", false, "; name=\"a.txt\""},
        {"a\"b\\c", false, "; name=\"a\\\"b\\\\c\""},
        {"a\"b\\c", true, "; name=\"a\\\"b\\\\c\""},
        {"\xE9t\xE9", false, "; name=\"\xE9t\xE9\""},
        {"\xE9t\xE9 (1)", true, "; name*=utf-8''%C3%A9t%C3%A9%20%281%29"},
        {"\xE2\x82\xAC\"%", true, "; name*=utf-8''%E2%82%AC%22%25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileNameParameter("; name=\"", c.name, c.encode8Bit), c.parameter);
    }
}

TEST(MimeParameterTest, OnlyBareNamesNameAFileOfTheFolder) {
    // Dots alone disqualify only "." and ".."; a separator or colon always does.
    const std::pair<const char*, bool> cases[] = {
        {"photo.jpg", true},
        {".hidden", true},
        {"a..b", true},
        {".", false},
        {"..", false},
        {"", false},
        {"..\\..\\Quillpost\\Users\\demo\\prefs.js", false},
        {"sub/photo.jpg", false},
        {"C:photo.jpg", false},
        {"\\photo.jpg", false},
    };
    for (const auto& [name, bare] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(IsBareFileName(name), bare);
    }
}

}  // namespace
