/*
 * Checks how mailbox names become indented list entries and how the checked entries are turned
 * back into name and path pairs. An entry carries its depth as leading spaces and its path as a
 * position in the catalogue. Collecting therefore depends on the entries keeping their tree order
 * and on positions that match the catalogue.
 */
#include "wizard/mailbox_tree.h"

#include <gtest/gtest.h>

#include "core/string_pair_list.h"

namespace {

using wizard::MailboxEntry;

struct Listed {
    const char* name;
    const char* path;
};

// Lists catalogue names as the page does, each at its catalogue position.
std::vector<MailboxEntry> Entries(const std::vector<Listed>& names,
                                  core::StringPairList& catalogue) {
    std::vector<MailboxEntry> entries;
    for (const Listed& listed : names) {
        // Count() is read before Add(), so the position is that of the pair added on the next
        // line; the first entry gets 0.
        entries.push_back(wizard::EntryForMailbox(listed.name, catalogue.Count()));
        catalogue.Add(listed.name, listed.path);
    }
    return entries;
}

TEST(MailboxTreeTest, EntriesAreIndentedLeavesFoldersUncheckedAndDisabled) {
    // The indent is two spaces plus four for each folder above the entry: Mail lies below three
    // folders, so 2 + 3 * 4 = 14. A trailing backslash marks a folder and adds no level of its
    // own.
    const struct {
        const char* name;
        const char* text;
        bool folder;
    } cases[] = {
        {"In", "  In", false},
        {"Work\\", "  Work", true},
        {"Work\\Plans", "      Plans", false},
        {"Work\\Old\\", "      Old", true},
        {"A\\B\\C\\Mail", "              Mail", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MailboxEntry entry = wizard::EntryForMailbox(c.name, 7);
        EXPECT_EQ(entry.text, c.text);
        EXPECT_EQ(entry.folder, c.folder);
        EXPECT_EQ(entry.checked, !c.folder);
        EXPECT_EQ(entry.cataloguePosition, 7u);
    }
}

TEST(MailboxTreeTest, ThreeLevelTreeIsCollectedByIndentationWithPathsByPosition) {
    core::StringPairList catalogue;
    std::vector<MailboxEntry> entries = Entries(
        {
            {"In", "C:\\EUDORA\\IN.MBX"},
            {"Work\\", "C:\\EUDORA\\WORK.FOL\\"},
            {"Work\\Plans", "C:\\EUDORA\\WORK.FOL\\PLANS.MBX"},
            {"Work\\Old\\", "C:\\EUDORA\\WORK.FOL\\OLD.FOL\\"},
            {"Work\\Old\\Y1990", "C:\\EUDORA\\WORK.FOL\\OLD.FOL\\Y1990.MBX"},
            {"Work\\Old\\Y1991", "C:\\EUDORA\\WORK.FOL\\OLD.FOL\\Y1991.MBX"},
            {"Work\\Notes", "C:\\EUDORA\\WORK.FOL\\NOTES.MBX"},
            {"Out", "C:\\EUDORA\\OUT.MBX"},
        },
        catalogue);
    // Of eight entries, two are folders and this one is unchecked, which leaves five.
    entries[5].checked = false;  // Y1991
    core::StringPairList chosen;
    // Collecting has to replace what the list held before, or the count would be six.
    chosen.Add("stale", "x");
    wizard::CollectMailboxes(entries, catalogue, chosen);
    ASSERT_EQ(chosen.Count(), 5u);
    // Notes follows the deeper Y1991, so its rebuilt name must drop Old again and keep Work.
    const std::pair<const char*, const char*> expected[] = {
        {"In", "C:\\EUDORA\\IN.MBX"},
        {"Work\\Plans", "C:\\EUDORA\\WORK.FOL\\PLANS.MBX"},
        {"Work\\Old\\Y1990", "C:\\EUDORA\\WORK.FOL\\OLD.FOL\\Y1990.MBX"},
        {"Work\\Notes", "C:\\EUDORA\\WORK.FOL\\NOTES.MBX"},
        {"Out", "C:\\EUDORA\\OUT.MBX"},
    };
    for (size_t i = 0; i < chosen.Count(); ++i) {
        EXPECT_EQ(chosen.NameAt(i), expected[i].first);
        EXPECT_EQ(chosen.ValueAt(i), expected[i].second);
    }
}

TEST(MailboxTreeTest, SameNameTwiceKeepsEachEntrysOwnPath) {
    // Two catalogue entries of one name (a descmap listing a mailbox twice):
    // each checked entry gets the file it was listed from.
    core::StringPairList catalogue;
    std::vector<MailboxEntry> entries =
        Entries({{"In", "C:\\EUDORA\\IN.MBX"}, {"In", "C:\\EUDORA\\IN2.MBX"}}, catalogue);
    // With the first entry off, a lookup by name could not tell which of the two paths is wanted.
    entries[0].checked = false;
    core::StringPairList chosen;
    wizard::CollectMailboxes(entries, catalogue, chosen);
    ASSERT_EQ(chosen.Count(), 1u);
    EXPECT_EQ(chosen.ValueAt(0), "C:\\EUDORA\\IN2.MBX");
}

TEST(MailboxTreeTest, NothingCheckedOrAPositionPastTheCatalogueCollectsNothing) {
    core::StringPairList catalogue;
    std::vector<MailboxEntry> entries = Entries({{"In", "C:\\E\\IN.MBX"}}, catalogue);
    // This leaf starts out checked, so only its position, 9 in a catalogue of one pair, keeps it
    // out.
    entries.push_back(wizard::EntryForMailbox("Lost", 9));
    entries[0].checked = false;
    core::StringPairList chosen;
    wizard::CollectMailboxes(entries, catalogue, chosen);
    EXPECT_EQ(chosen.Count(), 0u);
}

}  // namespace
