/*
 * Builds widgets from the program's dialog templates and compares their places, texts and flags
 * with what the templates say. Template rectangles are in dialog units, so a test takes the base
 * units from the built window's font and converts the expected rectangle with ToPixels. Controls
 * are looked up by their template id through FindControl. The resources have to be installed
 * first, as templates and icons are loaded from them.
 */
#include "wizard/dialog_builder.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/text_ids.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "wizard/artwork.h"

namespace {

using wizard::FindControl;

class DialogBuilderTest : public testing::Test {
  protected:
    void SetUp() override { platform::InstallResources(&resources::ProgramResources()); }
};

core::DialogTemplate Template(uint16_t id) {
    core::DialogTemplate dialog;
    // EXPECT is used because an ASSERT macro returns without a value, which a function returning a
    // template cannot do. After a failed load the caller still gets the object.
    EXPECT_TRUE(core::LoadDialogTemplate(id, dialog));
    return dialog;
}

TEST_F(DialogBuilderTest, TemplateFontIsTheChosenFamilyWithItsBaseUnits) {
    const QFont font = wizard::TemplateFont(Template(core::DialogId::kIntroPage));
    // QFontInfo reports the font really matched on this machine; the QFont would merely repeat the
    // family asked for.
    EXPECT_EQ(QFontInfo(font).family(), QString(wizard::kTemplateFontFamily))
        << "the font package is missing";
    // 8 points are 8 * 96 / 72 = 10.67 pixels, rounded to 11.
    EXPECT_EQ(font.pixelSize(), 11) << "8 points at 96 dots per inch";
    EXPECT_EQ(font.weight(), QFont::Normal);
    const wizard::BaseUnits units = wizard::BaseUnitsOf(font);
    EXPECT_EQ(units.x, 6);
    EXPECT_EQ(units.y, 12);
}

TEST_F(DialogBuilderTest, DialogUnitsRoundEachValueHalfAwayFromZero) {
    const wizard::BaseUnits units{6, 12};
    // Horizontal values are multiplied by x / 4 and vertical ones by y / 8. Here 15 * 6 / 4 = 22.5
    // gives 23, and 67 * 12 / 8 = 100.5 gives 101. The width is rounded by itself, 211.5 to 212,
    // and not taken as the distance between two rounded edges, which would be 234 - 23 = 211.
    EXPECT_EQ(wizard::ToPixels({15, 67, 141, 36}, units), QRect(23, 101, 212, 54));
    EXPECT_EQ(wizard::ToPixels({12, 16, 132, 61}, units), QRect(18, 24, 198, 92));
    // Negative halves move away from zero as well: -1 * 6 / 4 = -1.5 becomes -2.
    EXPECT_EQ(wizard::ToPixels({-1, -1, 0, 1}, units), QRect(-2, -2, 0, 2));
    // Other base units: 170 * 7 / 4 = 297.5 gives 298, while 154 * 13 / 8 = 250.25 gives 250.
    EXPECT_EQ(wizard::ToPixels({0, 0, 170, 154}, {7, 13}), QRect(0, 0, 298, 250));
}

TEST_F(DialogBuilderTest, PageGetsItsSizeAndControlsAtTheirPlaces) {
    QWidget page;
    ASSERT_TRUE(wizard::BuildFromTemplate(core::DialogId::kIntroPage, page));
    const wizard::BaseUnits units = wizard::BaseUnitsOf(page.font());
    EXPECT_EQ(page.size(), wizard::ToPixels({0, 0, 170, 154}, units).size());
    auto* welcome = FindControl<QLabel>(page, 1006);
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->geometry(), wizard::ToPixels({15, 67, 141, 36}, units));
    EXPECT_TRUE(welcome->wordWrap());
    EXPECT_EQ(FindControl<QLabel>(page, 1008)->text(), "Click Next to continue.");
    QWidget* picture = FindControl(page, 1017);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->geometry(), wizard::ToPixels({15, 4, 140, 50}, units));
    // The page is never shown, so isVisible() would be false for every control; isHidden() singles
    // out the one that is hidden in its own right. It still gets its geometry.
    EXPECT_TRUE(picture->isHidden());
    EXPECT_FALSE(picture->isEnabled());
    EXPECT_EQ(wizard::ControlId(*picture), 1017);
    EXPECT_EQ(FindControl(page, 1009), nullptr);
}

TEST_F(DialogBuilderTest, DropDownListIsOneLineHighAndOpensIntoTheRest) {
    QWidget page;
    ASSERT_TRUE(wizard::BuildFromTemplate(core::DialogId::kSearchPage, page));
    const wizard::BaseUnits units = wizard::BaseUnitsOf(page.font());
    auto* eudora = FindControl<QComboBox>(page, 1008);
    ASSERT_NE(eudora, nullptr);
    const QRect full = wizard::ToPixels({12, 16, 132, 61}, units);
    // The template height covers the opened list, so the closed box takes one text line plus 8
    // pixels. With 6 by 12 units the full height is 92, the box is 20 high, and the remaining 72
    // pixels hold 72 / 12 = 6 items.
    EXPECT_EQ(eudora->geometry(), QRect(full.topLeft(), QSize(full.width(), units.y + 8)));
    EXPECT_EQ(eudora->maxVisibleItems(), (full.height() - units.y - 8) / units.y);
    EXPECT_FALSE(eudora->isEditable());
    EXPECT_EQ(eudora->focusPolicy(), Qt::StrongFocus);
}

TEST_F(DialogBuilderTest, DialogsKeepCaptionDefaultButtonAndRadioGroups) {
    QDialog question;
    ASSERT_TRUE(wizard::BuildFromTemplate(core::DialogId::kMailboxExists, question));
    EXPECT_EQ(question.windowTitle(), "Mailbox already exists");
    EXPECT_TRUE(FindControl<QPushButton>(question, 1004)->isDefault());
    EXPECT_FALSE(FindControl<QPushButton>(question, 3)->isDefault());

    QWidget settings;
    ASSERT_TRUE(wizard::BuildFromTemplate(core::DialogId::kSettingsPage, settings));
    auto* import = FindControl<QRadioButton>(settings, 1022);
    auto* none = FindControl<QRadioButton>(settings, 1023);
    ASSERT_NE(import, nullptr);
    ASSERT_NE(none, nullptr);
    // Two buttons without a group would both report null and compare equal, so the group's
    // existence is established before the comparison.
    ASSERT_NE(import->group(), nullptr);
    EXPECT_EQ(import->group(), none->group());
    import->setChecked(true);
    // import was checked just before, so finding it unchecked afterwards shows that the buttons
    // exclude each other and is not merely its initial state.
    none->setChecked(true);
    EXPECT_FALSE(import->isChecked());
    auto* text = FindControl<QPlainTextEdit>(settings, 1024);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(none->focusPolicy(), Qt::ClickFocus) << "no tab stop";
}

TEST_F(DialogBuilderTest, FactoryMakesTheControlThatIsThenPlaced) {
    QWidget page;
    int made = 0;
    // Factories are keyed by control id. This one sets neither id, geometry nor visibility, so
    // whatever the checks below find of these was applied by the builder after the factory
    // returned.
    const wizard::ControlFactories factories{
        {1016, [&made](const core::DialogControl& control, QWidget& parent) -> QWidget* {
             ++made;
             EXPECT_EQ(control.kind, core::ControlKind::frame);
             return new QLabel("custom", &parent);
         }}};
    ASSERT_TRUE(wizard::BuildFromTemplate(core::DialogId::kMailboxPage, page, factories));
    EXPECT_EQ(made, 1);
    auto* custom = FindControl<QLabel>(page, 1016);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->text(), "custom");
    EXPECT_EQ(custom->geometry(),
              wizard::ToPixels({21, 36, 124, 65}, wizard::BaseUnitsOf(page.font())));
    EXPECT_TRUE(custom->isHidden()) << "the template's flags still hold";

    const wizard::ControlFactories failing{
        {1016, [](const core::DialogControl&, QWidget&) -> QWidget* { return nullptr; }}};
    // A null from a factory makes the whole build fail. A fresh widget is used because `page`
    // already holds a control 1016.
    QWidget other;
    EXPECT_FALSE(wizard::BuildFromTemplate(core::DialogId::kMailboxPage, other, failing));
}

TEST_F(DialogBuilderTest, EveryTemplateBuildsAllItsControls) {
    using namespace core::DialogId;
    for (uint16_t id : {kSearch, kProgress, kMailboxExists, kAddressBookExists, kIntroPage,
                        kSearchPage, kMailboxPage, kAddressBookPage, kSettingsPage, kFinishPage,
                        kNewFolder, kDirectories, kSuiteRunning}) {
        SCOPED_TRACE(id);
        // The template is loaded once and passed to the overload that takes it, so the controls
        // compared below are the very ones that were built.
        const core::DialogTemplate dialog = Template(id);
        QDialog window;
        ASSERT_TRUE(wizard::BuildFromTemplate(dialog, window));
        for (const core::DialogControl& control : dialog.controls) {
            QWidget* widget = FindControl(window, control.id);
            ASSERT_NE(widget, nullptr) << control.id;
            EXPECT_EQ(widget->isHidden(), control.Has(core::ControlFlag::kHidden)) << control.id;
        }
    }
    QWidget none;
    EXPECT_FALSE(wizard::BuildFromTemplate(999, none));
}

TEST_F(DialogBuilderTest, IconControlShowsItsIconAtTheIconsSize) {
    QDialog search;
    ASSERT_TRUE(wizard::BuildFromTemplate(core::DialogId::kSearch, search));
    auto* icon = FindControl<QLabel>(search, 1018);
    ASSERT_NE(icon, nullptr);
    const auto premultiplied = QImage::Format_ARGB32_Premultiplied;
    // Going through a pixmap can change the pixel format, and QImage equality takes the format
    // into account, so both sides are brought to one format first.
    EXPECT_EQ(icon->pixmap().toImage().convertToFormat(premultiplied),
              wizard::LoadIconResource(core::IconId::kSearchFirst).convertToFormat(premultiplied));
    const wizard::BaseUnits units = wizard::BaseUnitsOf(search.font());
    // Only the corner comes from the template. With 6 by 12 units, 18 by 20 dialog units would be
    // 27 by 30 pixels, yet the label takes the icon's 32 by 32.
    EXPECT_EQ(icon->geometry(),
              QRect(wizard::ToPixels({6, 6, 18, 20}, units).topLeft(), QSize(32, 32)));
}

}  // namespace
