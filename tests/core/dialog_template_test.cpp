/*
 * Checks that dialog templates stored as binary resources load into core::DialogTemplate with the
 * right size, caption, font, controls and texts. The core loaders read from the bundle last passed
 * to platform::InstallResources, so that bundle is state shared by all the tests here. The fixture
 * installs the program's own bundle before each test. The malformed-input test swaps in bundles
 * built by hand, one per case, and puts the program's back after each.
 */
#include "core/dialog_template.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/text_ids.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"

namespace {

using core::ControlKind;
namespace Flag = core::ControlFlag;

class DialogTemplateTest : public testing::Test {
  protected:
    void SetUp() override { platform::InstallResources(&resources::ProgramResources()); }
    // A failed ASSERT leaves a test early, so the reinstall at the end of the malformed-template
    // loop may be skipped. Installing the program's bundle again here keeps the store from
    // pointing at locals of a test that has returned.
    void TearDown() override { platform::InstallResources(&resources::ProgramResources()); }
};

TEST_F(DialogTemplateTest, EveryTemplateHasItsSizeCaptionAndFont) {
    const struct {
        uint16_t id;
        int16_t cx, cy;
        const char* caption;
        // Compared for equality, so a row must give the complete style; an extra bit in the
        // template fails the test just as a missing one does.
        uint16_t style;
        // Number of controls in the template. A control added to or removed from a resource needs
        // the same change in its row here.
        size_t controls;
    } expected[] = {
        {core::DialogId::kSearch, 211, 54, "Searching disks...",
         core::DialogStyle::kModalFrame | core::DialogStyle::kHidden, 3},
        {core::DialogId::kProgress, 214, 57, "Progress",
         core::DialogStyle::kModalFrame | core::DialogStyle::kHidden, 4},
        {core::DialogId::kMailboxExists, 255, 76, "Mailbox already exists",
         core::DialogStyle::kModalFrame, 6},
        {core::DialogId::kAddressBookExists, 243, 94, "Address book file already exists",
         core::DialogStyle::kModalFrame, 8},
        {core::DialogId::kIntroPage, 170, 154, "", core::DialogStyle::kChild, 4},
        {core::DialogId::kSearchPage, 158, 146, "", core::DialogStyle::kChild, 9},
        {core::DialogId::kMailboxPage, 166, 144, "", core::DialogStyle::kChild, 4},
        {core::DialogId::kAddressBookPage, 166, 147, "", core::DialogStyle::kChild, 5},
        {core::DialogId::kSettingsPage, 166, 144, "", core::DialogStyle::kChild, 3},
        {core::DialogId::kFinishPage, 156, 144, "", core::DialogStyle::kChild, 6},
        {core::DialogId::kNewFolder, 187, 82, "New Folder", core::DialogStyle::kModalFrame, 5},
        {core::DialogId::kDirectories, 177, 172, "Directories", core::DialogStyle::kModalFrame, 8},
        {core::DialogId::kSuiteRunning, 187, 68, "Postrider Import Utility",
         core::DialogStyle::kModalFrame, 2},
    };
    for (const auto& e : expected) {
        // All rows run through the same checks, so the traced id is what tells which template
        // failed.
        SCOPED_TRACE(e.id);
        core::DialogTemplate dialog;
        ASSERT_TRUE(core::LoadDialogTemplate(e.id, dialog));
        EXPECT_EQ(dialog.rect.cx, e.cx);
        EXPECT_EQ(dialog.rect.cy, e.cy);
        EXPECT_EQ(dialog.caption, e.caption);
        EXPECT_EQ(dialog.style, e.style);
        // The font is the same for every template in the table, so it is checked here and has no
        // column.
        EXPECT_EQ(dialog.pointSize, 8);
        EXPECT_EQ(dialog.faceName, "MS Sans Serif");
        EXPECT_EQ(dialog.controls.size(), e.controls);
    }
}

TEST_F(DialogTemplateTest, ControlsKeepKindFlagsRectangleAndText) {
    core::DialogTemplate search;
    ASSERT_TRUE(core::LoadDialogTemplate(core::DialogId::kSearchPage, search));
    // Find looks a control up by its id, not by its position in the template.
    const core::DialogControl* list = search.Find(1008);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->kind, ControlKind::comboBox);
    EXPECT_TRUE(list->Has(Flag::kVerticalScroll));
    EXPECT_EQ(list->rect.x, 12);
    EXPECT_EQ(list->rect.y, 16);
    EXPECT_EQ(list->rect.cx, 132);
    EXPECT_EQ(list->rect.cy, 61);
    // The control found by id 1008 must also be the second in the list: loading keeps the order of
    // the template and does not sort.
    EXPECT_EQ(search.controls[1].id, 1008) << "template order";

    core::DialogTemplate finish;
    ASSERT_TRUE(core::LoadDialogTemplate(core::DialogId::kFinishPage, finish));
    EXPECT_EQ(finish.Find(1007)->text,
              "To manually import address books, use the \"Import...\" command available from the "
              "File menu in the Quillpost Address Book.");

    core::DialogTemplate intro;
    ASSERT_TRUE(core::LoadDialogTemplate(core::DialogId::kIntroPage, intro));
    const core::DialogControl* picture = intro.Find(1017);
    EXPECT_EQ(picture->kind, ControlKind::frame);
    // Equality rather than Has(): these two flags must be set and no others.
    EXPECT_EQ(picture->flags, Flag::kHidden | Flag::kDisabled);

    core::DialogTemplate searching;
    ASSERT_TRUE(core::LoadDialogTemplate(core::DialogId::kSearch, searching));
    EXPECT_EQ(searching.Find(1018)->kind, ControlKind::icon);
    EXPECT_EQ(searching.Find(1018)->iconId, core::IconId::kSearchFirst);
    EXPECT_EQ(searching.Find(1)->kind, ControlKind::defaultPushButton);
    // An id that the template does not hold gives a null pointer, so callers must test the result
    // before using it.
    EXPECT_EQ(searching.Find(2), nullptr);
}

TEST_F(DialogTemplateTest, SuiteRunningTextComesFromItsTemplate) {
    EXPECT_EQ(core::SuiteRunningText(),
              "This utility cannot be run while Quillpost is active.  Please quit Quillpost before "
              "continuing or Cancel and run the import utility at another time.");
    EXPECT_EQ(core::DialogControlText(core::DialogId::kSuiteRunning, 2), "Cancel");
    // A missing control and a missing template both give an empty text, so a caller cannot tell
    // them apart from a control without text.
    EXPECT_EQ(core::DialogControlText(core::DialogId::kSuiteRunning, 9999), "");
    EXPECT_EQ(core::DialogControlText(999, 1006), "");
}

TEST_F(DialogTemplateTest, MalformedTemplatesFail) {
    // 10 x 20, no style, caption "C", 8 point "F", one button "OK" id 7 at 1,2 3x4.
    const std::vector<uint8_t> whole = {0, 0, 0,   0, 10, 0, 20, 0, 0, 0,   1,  'C',
                                        8, 1, 'F', 1, 0,  7, 0,  2, 0, 0,   1,  0,
                                        2, 0, 3,   0, 4,  0, 0,  0, 2, 'O', 'K'};
    std::vector<uint8_t> badKind = whole;
    // Offset 19 is the control's kind byte, right after the two bytes of id 7. The value 2 there
    // loads as a push button; 11 is no known kind and must make the whole load fail.
    badKind[19] = 11;
    // Drops the final 'K'. The length byte before the text still says 2, so the reader runs out of
    // data inside the last field of the last control.
    std::vector<uint8_t> cut(whole.begin(), whole.end() - 1);
    for (const auto& [name, bytes, loads] :
         {std::tuple{"whole", whole, true}, std::tuple{"unknown kind", badKind, false},
          std::tuple{"cut short", cut, false}}) {
        SCOPED_TRACE(name);
        const platform::CustomResource resource{core::ResourceType::kDialog, 1, bytes.data(),
                                                static_cast<uint32_t>(bytes.size())};
        // The bundle refers to resource and bytes by pointer, so it may stay installed only while
        // this pass of the loop lasts.
        const platform::ResourceBundle bundle{{&resource, 1}, {}};
        platform::InstallResources(&bundle);
        core::DialogTemplate dialog;
        EXPECT_EQ(core::LoadDialogTemplate(1, dialog), loads);
        if (loads) {
            ASSERT_EQ(dialog.controls.size(), 1u);
            EXPECT_EQ(dialog.controls[0].text, "OK");
            EXPECT_EQ(dialog.controls[0].rect.cy, 4);
            EXPECT_EQ(dialog.controls[0].kind, ControlKind::pushButton);
        } else {
            // The cut template fails only at its last field, after the rest of the control has
            // been read. The half-read control must not show up in the result.
            EXPECT_TRUE(dialog.controls.empty());
        }
        // Must come before the end of the pass, when resource and bundle go out of scope.
        platform::InstallResources(&resources::ProgramResources());
    }
}

}  // namespace
