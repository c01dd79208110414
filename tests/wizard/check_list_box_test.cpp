#include "wizard/check_list_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFont>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QToolTip>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/wizard/ui_events.h"

namespace {

using wizard::CCheckListBox;
using wizard_testing::Click;
using wizard_testing::DoubleClick;
using wizard_testing::Key;

class CheckListBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::InstallResources(&resources::ProgramResources());
        Make();
    }

    // Replaces the box and destroys the earlier one, so a pointer to the old box or its viewport
    // must not be kept across this call.
    void Make(uint16_t checkStyle = CCheckListBox::kAutoCheckBox) {
        box = std::make_unique<CCheckListBox>(nullptr);
        box->resize(200, 120);
        box->SetCheckStyle(checkStyle);
        for (const char* text : {"  In", "  Work", "      Plans"})
            box->AddString(text);
        // The disabled line lies between two enabled ones, so a test can see that it alone is
        // passed over.
        box->Enable(1, false);
        box->show();
    }

    // Four pixels in from the item's corner is inside the 11 pixel check image; 60 pixels across
    // is past it but still within the 200 pixel wide box.
    QPoint CheckOf(int index) const { return box->ItemRect(index).topLeft() + QPoint(4, 4); }
    QPoint TextOf(int index) const { return box->ItemRect(index).topLeft() + QPoint(60, 4); }

    std::unique_ptr<CCheckListBox> box;
};

TEST_F(CheckListBoxTest, ItemsWithoutRecordAreUntickedAndEnabled) {
    EXPECT_EQ(box->GetCheck(0), 0);
    EXPECT_TRUE(box->IsEnabled(0));
    EXPECT_EQ(box->GetItemData(0), 0u);
    // Indexes below 0 or from the count of 3 upwards are ignored by the setters and read as
    // unticked and enabled. Only SetItemData reports the refusal, by returning false.
    for (int invalid : {-1, 3, 99}) {
        box->SetCheck(invalid, 1);
        box->Enable(invalid, false);
        EXPECT_EQ(box->GetCheck(invalid), 0);
        EXPECT_TRUE(box->IsEnabled(invalid));
        EXPECT_FALSE(box->SetItemData(invalid, 5));
    }
    EXPECT_EQ(box->GetText(2), "      Plans");
}

TEST_F(CheckListBoxTest, ClicksOnTheCheckBoxTickSelectAndUntick) {
    Click(box->viewport(), CheckOf(0));
    EXPECT_EQ(box->GetCheck(0), 1);
    EXPECT_EQ(box->currentRow(), 0);
    Click(box->viewport(), CheckOf(0));
    EXPECT_EQ(box->GetCheck(0), 0);
    DoubleClick(box->viewport(), CheckOf(2));  // ticks and unticks
    EXPECT_EQ(box->GetCheck(2), 0);
    EXPECT_EQ(box->currentRow(), 2);
    Click(box->viewport(), TextOf(0));  // only the selection moves
    EXPECT_EQ(box->GetCheck(0), 0);
    EXPECT_EQ(box->currentRow(), 0);
}

TEST_F(CheckListBoxTest, DisabledItemIsNeitherTickedNorSelected) {
    for (QPoint at : {CheckOf(1), TextOf(1)}) {
        Click(box->viewport(), at);
        DoubleClick(box->viewport(), at);
        // The space bar acts on the caret item, so this also shows that the clicks before it did
        // not leave item 1 open to ticking from the keyboard.
        Key(box.get(), Qt::Key_Space, " ");
        EXPECT_EQ(box->GetCheck(1), 0);
        EXPECT_FALSE(box->item(1)->isSelected());
    }
}

TEST_F(CheckListBoxTest, TickCyclingFollowsTheCheckStyle) {
    // Only the auto styles change the tick on a click. Four clicks are enough to see the
    // three-state cycle wrap: 1, 2, 0 and then 1 again.
    const struct {
        uint16_t style;
        std::vector<int> ticks;  // after each of four clicks on the check box
    } cases[] = {
        {CCheckListBox::kCheckBox, {0, 0, 0, 0}},
        {CCheckListBox::kAutoCheckBox, {1, 0, 1, 0}},
        {CCheckListBox::kThreeState, {0, 0, 0, 0}},
        {CCheckListBox::kAutoThreeState, {1, 2, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        // The expected sequences count from an unticked item, which the new box provides.
        Make(c.style);
        std::vector<int> ticks;
        for (int click = 0; click < 4; ++click) {
            Click(box->viewport(), CheckOf(2));
            ticks.push_back(box->GetCheck(2));
        }
        EXPECT_EQ(ticks, c.ticks);
    }
}

TEST_F(CheckListBoxTest, HalfTickIsRefusedInTwoStateStylesAndUntickedByACycle) {
    box->SetCheck(0, 2);
    EXPECT_EQ(box->GetCheck(0), 0);
    Make(CCheckListBox::kAutoThreeState);
    box->SetCheck(0, 2);
    EXPECT_EQ(box->GetCheck(0), 2);
    box->SetCheckStyle(CCheckListBox::kAutoCheckBox);
    // The item still holds a tick here although the style now has two states: from 0 this click
    // would have given 1, not 0.
    Click(box->viewport(), CheckOf(0));
    EXPECT_EQ(box->GetCheck(0), 0);
}

// setCurrentRow places the caret without a click, so the key alone accounts for the tick. With
// kCheckBox the same key changes nothing, just as a click does not.
TEST_F(CheckListBoxTest, SpaceBarAdvancesTheCaretItem) {
    box->setCurrentRow(2);
    Key(box.get(), Qt::Key_Space, " ");
    EXPECT_EQ(box->GetCheck(2), 1);
    Make(CCheckListBox::kCheckBox);
    box->setCurrentRow(2);
    Key(box.get(), Qt::Key_Space, " ");
    EXPECT_EQ(box->GetCheck(2), 0);
}

TEST_F(CheckListBoxTest, ItemDataIsKeptBesideTheTick) {
    box->SetCheck(1, 1);
    EXPECT_TRUE(box->SetItemData(1, 9));
    EXPECT_TRUE(box->SetItemData(2, 7));
    EXPECT_EQ(box->GetItemData(1), 9u);
    EXPECT_EQ(box->GetCheck(1), 1);
    EXPECT_TRUE(box->SetItemData(1, 11));
    EXPECT_EQ(box->GetCheck(1), 1);
    EXPECT_EQ(box->GetItemData(1), 11u);
    EXPECT_EQ(box->GetItemData(2), 7u);
    EXPECT_FALSE(box->SetItemData(3, 1));
}

TEST_F(CheckListBoxTest, StringsAreFoundIgnoringCase) {
    EXPECT_EQ(box->FindStringExact(-1, "  wo"), -1);
    EXPECT_EQ(box->FindStringExact(0, "  WORK"), 1);
    EXPECT_EQ(box->FindStringExact(2, "  work"), -1);
    EXPECT_EQ(box->FindStringExact(0, "      plans"), 2);
}

TEST_F(CheckListBoxTest, HitTestAndItemHeightFollowTheCheckImagesAndTheFont) {
    EXPECT_EQ(CCheckListBox::CheckWidth(), 11);
    EXPECT_EQ(CCheckListBox::CheckHeight(), 11);
    // A height of 4 is too small for the check image, so the box takes its minimum instead, at
    // least 11 + 1 pixels.
    box->SetItemHeight(4);
    EXPECT_EQ(box->itemHeight(), box->MinimumItemHeight());
    EXPECT_GE(box->itemHeight(), CCheckListBox::CheckHeight() + 1);
    const int small = box->itemHeight();
    QFont large = box->font();
    large.setPixelSize(40);
    // No height is set after the font changes; the box has to grow by itself to hold a line of the
    // 40 pixel font.
    box->setFont(large);
    EXPECT_GT(box->itemHeight(), small);
    EXPECT_GE(box->itemHeight(), QFontMetrics(large).height());

    // The points below are counted in items of the new height: h + 1 falls in item 1, and 3 * h +
    // 1 lies below the last of the three items, which gives index -1.
    const int h = box->itemHeight();
    EXPECT_EQ(box->CheckFromPoint({3, h + 1}).index, 1);
    EXPECT_TRUE(box->CheckFromPoint({3, h + 1}).inCheck);
    EXPECT_FALSE(box->CheckFromPoint({CCheckListBox::CheckWidth() + 2, 1}).inCheck);
    EXPECT_EQ(box->CheckFromPoint({3, 3 * h + 1}).index, -1);
}

// Check all and Uncheck all, from the keyboard and the context menu, touch
// the enabled items only, and only where the user ticks.
TEST_F(CheckListBoxTest, CheckAllAndUncheckAllTickTheEnabledItems) {
    // This lambda and press capture the fixture, not the box, so they reach the new box after the
    // call to Make further down.
    auto checks = [this] {
        return std::vector<uint16_t>{box->GetCheck(0), box->GetCheck(1), box->GetCheck(2)};
    };
    const QKeyCombination ctrlA(Qt::ControlModifier, Qt::Key_A);
    const QKeyCombination ctrlShiftA(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_A);
    auto press = [this](QKeyCombination keys) {
        QKeyEvent event(QEvent::KeyPress, keys.key(), keys.keyboardModifiers());
        QApplication::sendEvent(box.get(), &event);
    };
    press(ctrlA);
    EXPECT_EQ(checks(), (std::vector<uint16_t>{1, 0, 1}));
    press(ctrlShiftA);
    EXPECT_EQ(checks(), (std::vector<uint16_t>{0, 0, 0}));

    // The menu's first entry is Check all, its second Uncheck all.
    const struct {
        int downs;
        std::vector<uint16_t> checks;
    } menu[] = {{1, {1, 0, 1}}, {2, {0, 0, 0}}};
    // The second choice needs the ticks left by the first, or Uncheck all would have nothing to
    // clear.
    for (const auto& choice : menu) {
        // The menu runs its own event loop until it closes, so the keys are queued before it
        // opens. The timer fires before sendEvent returns, which is why choice may be captured by
        // reference.
        QTimer::singleShot(0, [&choice] {
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr);
            for (int i = 0; i < choice.downs; ++i)
                Key(popup, Qt::Key_Down);
            Key(popup, Qt::Key_Return);
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, TextOf(0),
                                box->viewport()->mapToGlobal(TextOf(0)));
        QApplication::sendEvent(box->viewport(), &event);
        EXPECT_EQ(checks(), choice.checks);
    }

    Make(CCheckListBox::kCheckBox);
    press(ctrlA);
    EXPECT_EQ(checks(), (std::vector<uint16_t>{0, 0, 0}));
}

// A name cut at the list's right edge shows whole in a tooltip; one that
// fits shows none.
TEST_F(CheckListBoxTest, ACutNameShowsWholeInATooltip) {
    // Forty wide letters do not fit into 200 pixels. The item is added with two leading spaces,
    // which the tooltip leaves out.
    const std::string longName(40, 'W');
    box->AddString("  " + longName);
    for (const auto& [index, shown] : {std::pair{0, std::string()}, {3, longName}}) {
        SCOPED_TRACE(index);
        QHelpEvent help(QEvent::ToolTip, TextOf(index),
                        box->viewport()->mapToGlobal(TextOf(index)));
        QApplication::sendEvent(box->viewport(), &help);
        // A name that fits leaves the event to the window, which shows nothing.
        EXPECT_EQ(help.isAccepted(), !shown.empty());
        if (!shown.empty()) {
            EXPECT_TRUE(QToolTip::isVisible());
            EXPECT_EQ(QToolTip::text().toStdString(), shown);
        }
    }
}

}  // namespace
