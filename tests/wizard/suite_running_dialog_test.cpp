/*
 * Checks a dialog that asks a callback at timed intervals whether it should stay open. It closes
 * as rejected once the callback answers false or Cancel is clicked. The two numbers given to it
 * are the wait before the first look and the wait between later ones, in milliseconds.
 */
#include "wizard/suite_running_dialog.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <vector>

#include "core/resources.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "wizard/dialog_builder.h"

namespace {

class SuiteRunningDialogTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
    }
};

TEST_F(SuiteRunningDialogTest, LooksAfterTheFirstPeriodThenEveryLaterOneAndClosesItself) {
    QElapsedTimer clock;
    std::vector<qint64> looks;
    wizard::SuiteRunningDialog dialog(
        [&] {
            looks.push_back(clock.elapsed());
            // Looks one and two answer true; the third answers false and ends exec().
            return looks.size() < 3;
        },
        60, 150);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Postrider Import Utility"));
    auto* text = wizard::FindControl<QLabel>(dialog, 1006);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().startsWith(QStringLiteral("This utility cannot be run")));
    clock.start();
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    ASSERT_EQ(looks.size(), 3u);
    // Only lower bounds, 60, 210 and 360 ms, are checked, since timers can fire late.
    EXPECT_GE(looks[0], 60);
    EXPECT_GE(looks[1], 60 + 150);
    EXPECT_GE(looks[2], 60 + 2 * 150);
}

TEST_F(SuiteRunningDialogTest, CancelClosesAtOnce) {
    int looks = 0;
    // The callback always answers true, so only the click at 10 ms can close the dialog, well
    // before the first look at 60.
    wizard::SuiteRunningDialog dialog([&] { return ++looks > 0; }, 60, 150);
    auto* cancel = wizard::FindControl<QPushButton>(dialog, 2);
    ASSERT_NE(cancel, nullptr);
    QTimer::singleShot(10, cancel, &QPushButton::click);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(looks, 0);
}

}  // namespace
