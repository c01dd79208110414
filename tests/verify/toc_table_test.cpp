/*
 * Builds a small mailbox on a temporary drive, puts different tables beside it and checks which
 * ones TocTable takes. Each case writes its files, opens the mailbox and hands path and open file
 * to Read. A missing or unfit table still reads as ok; usable() is what tells the cases apart.
 */
#include "verify/toc_table.h"

#include <gtest/gtest.h>

#include <string>

#include "core/file_utils.h"
#include "core/owned_file.h"
#include "tests/support/temp_drive.h"

namespace {

using testing_support::TempDrive;

// Both numbers are stored low byte first, offset at byte 0 and length at byte 4; the other 210
// bytes stay zero.
std::string Entry(uint32_t offset, uint32_t length) {
    std::string entry(218, '\0');
    for (int i = 0; i < 4; ++i) {
        entry[i] = static_cast<char>(offset >> (8 * i));
        entry[4 + i] = static_cast<char>(length >> (8 * i));
    }
    return entry;
}

TEST(TocTableTest, TakesOnlyATableThatFits) {
    // The first message starts at byte 6 and runs 24 bytes to the separator at 30; the second
    // takes 16 more, to the end at 46.
    const std::string mailbox = "junk\r\nFrom a x\r\nS: 1\r\n\r\nbody\r\nFrom b x\r\nS: 2\r\n";
    const std::string header(104, '\0');
    struct Case {
        const char* name;
        bool write;
        std::string table;
        bool usable;
    };
    const Case cases[] = {
        {"no table", false, "", false},
        {"header only", true, header, false},
        {"a part entry", true, header + Entry(6, 26) + "x", false},
        {"two entries", true, header + Entry(30, 16) + Entry(6, 24), true},
        {"past the end", true, header + Entry(30, 200), false},
        {"not at a separator", true, header + Entry(0, 6), false},
        {"too short", true, header + Entry(6, 4), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDrive drive;
        drive.Write("EUDORA/IN.MBX", mailbox);
        if (c.write)
            drive.Write("EUDORA/IN.TOC", c.table);
        core::OwnedFile file;
        ASSERT_EQ(core::FileOpenRead(drive.Dos("EUDORA/IN.MBX"), file.Reset()),
                  platform::FsResult::ok);
        verify::TocTable table;
        std::string failed;
        EXPECT_EQ(table.Read(drive.Dos("EUDORA/IN.MBX"), file.get(), failed),
                  platform::FsResult::ok);
        EXPECT_EQ(table.usable(), c.usable);
        if (c.usable) {
            // Entries keep the table's order, so index 1 is the message at 6.
            verify::TocEntry entry;
            ASSERT_EQ(table.EntryAt(1, entry), platform::FsResult::ok);
            EXPECT_EQ(entry.offset, 6u);
            EXPECT_EQ(entry.length, 24u);
        }
    }
}

}  // namespace
