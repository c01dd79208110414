/*
 * Checks the palette, the page fonts, line and image drawing, window placement and path trimming.
 * The drawing tests start from a plain grey image, so a pixel that should stay untouched is still
 * grey afterwards. Each painter lives in an inner block and has ended before the pixels are read.
 * Page fonts are derived from a widget's own font, so they have to be created before controls are
 * given the normal one.
 */
#include "wizard/ui_helpers.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>
#include <QWidget>

#include <string>

#include "core/text_ids.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "wizard/dialog_builder.h"
#include "wizard/ui_palette.h"

namespace {

const QRgb kGrey = qRgb(192, 192, 192);

QImage GreyImage(int width, int height) {
    // RGB32 pixels read back as opaque, so they compare equal to qRgb() values without any alpha
    // handling.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kGrey);
    return image;
}

TEST(UiPaletteTest, ColoursAndPageFonts) {
    wizard::UiPalette palette;
    EXPECT_EQ(palette.LightGreyBrush().color(), QColor(192, 192, 192));
    EXPECT_EQ(palette.BlackBrush().color(), QColor(0, 0, 0));
    EXPECT_EQ(palette.TealBrush().color(), QColor(0, 128, 128));
    EXPECT_EQ(palette.WhitePen().color(), QColor(255, 255, 255));
    EXPECT_EQ(palette.DarkGreyPen().color(), QColor(64, 64, 64));
    EXPECT_EQ(palette.DarkGreyPen().width(), 1);

    EXPECT_FALSE(palette.HasPageFonts());
    QWidget page;
    QFont font("Liberation Sans");
    font.setPixelSize(11);
    font.setItalic(true);
    // A bold page font makes the normal font prove that it resets the weight, while size, slant
    // and family carry over.
    font.setWeight(QFont::Bold);
    page.setFont(font);
    palette.CreatePageFonts(page);
    EXPECT_TRUE(palette.HasPageFonts());
    EXPECT_EQ(palette.NormalFont().weight(), QFont::Normal);
    EXPECT_EQ(palette.BoldFont().weight(), QFont::Bold);
    for (const QFont* made : {&palette.NormalFont(), &palette.BoldFont()}) {
        EXPECT_EQ(made->pixelSize(), 11);
        EXPECT_TRUE(made->italic()) << "every other attribute stays";
        EXPECT_EQ(made->family(), "Liberation Sans");
    }
}

TEST(UiHelpersTest, SetNormalFontPassesOverMissingIds) {
    platform::InstallResources(&resources::ProgramResources());
    wizard::UiPalette palette;
    QWidget progress;
    ASSERT_TRUE(wizard::BuildFromTemplate(core::DialogId::kProgress, progress));
    // The controls inherit this bold font from the page, so a normal weight further down can only
    // come from SetNormalFont.
    QFont bold = progress.font();
    bold.setWeight(QFont::Bold);
    progress.setFont(bold);
    palette.CreatePageFonts(progress);
    // Id 1001 has no control in this template and must be passed over without keeping id 2 from
    // being set. Control 1035 is not listed and stays bold.
    wizard::SetNormalFont(palette, progress, {1001, 2});
    EXPECT_EQ(wizard::FindControl(progress, 2)->font().weight(), QFont::Normal);
    EXPECT_EQ(wizard::FindControl(progress, 1035)->font().weight(), QFont::Bold);
}

TEST(UiHelpersTest, EtchedLineIsDarkGreyAboveWhite) {
    wizard::UiPalette palette;
    QImage image = GreyImage(460, 8);
    {
        QPainter painter(&image);
        painter.setPen(Qt::red);
        wizard::DrawEtchedLine(painter, palette, 14, 5, 426);
        EXPECT_EQ(painter.pen().color(), QColor(Qt::red)) << "the pen before is kept";
    }
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QRgb expected = kGrey;
            // The white line covers x from 14 to 14 + 426 = 440, both ends included. The dark line
            // lies one row higher and starts one pixel further right, at 15.
            if (y == 5 && x >= 14 && x <= 440) {
                expected = qRgb(255, 255, 255);
            } else if (y == 4 && x >= 15 && x <= 440) {
                expected = qRgb(64, 64, 64);
            }
            ASSERT_EQ(image.pixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST(UiHelpersTest, TransparentBlitKeepsTheTargetUnderTheKeyColourOnly) {
    // A strip of two 3 x 2 images; the second is drawn.
    QImage strip(6, 2, QImage::Format_RGB32);
    strip.fill(qRgb(1, 2, 3));
    strip.setPixel(3, 0, qRgb(255, 0, 255));
    // One step of blue away from the key colour, so this pixel has to be copied: only an exact
    // match is transparent.
    strip.setPixel(4, 0, qRgb(255, 0, 254));
    strip.setPixel(5, 1, qRgb(255, 0, 255));
    const QImage before = strip.copy();
    QImage target = GreyImage(6, 4);
    {
        QPainter painter(&target);
        // Source x 3 is where the second image begins, so strip pixel (4, 0) lands at (4 - 3 + 2,
        // 0 + 1) = (3, 1). The key pixels (3, 0) and (5, 1) leave grey at (2, 1) and (4, 2).
        wizard::TransparentBlit(painter, QPoint(2, 1), strip, 3, wizard::kTransparentKey, 3, 2);
    }
    EXPECT_EQ(strip, before) << "the source is left as it was";
    const QRgb n = kGrey, s = qRgb(1, 2, 3), k = qRgb(255, 0, 254);
    const QRgb expected[4][6] = {
        {n, n, n, n, n, n},
        {n, n, n, k, s, n},
        {n, n, s, s, n, n},
        {n, n, n, n, n, n},
    };
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(target.pixel(x, y), expected[y][x]) << x << "," << y;
        }
    }
}

TEST(UiHelpersTest, StripImageIsFifteenHighAtItsIndex) {
    QImage strip(32, 15, QImage::Format_RGB32);
    strip.fill(wizard::kTransparentKey);
    // With images 16 wide, index 1 starts at x 16. This pixel and (31, 14) are the opposite
    // corners of that image and land at (2, 3) and (17, 17); the red pixel belongs to image 0 and
    // must not appear.
    strip.setPixel(16, 0, qRgb(0, 0, 0));
    strip.setPixel(31, 14, qRgb(0, 0, 255));
    strip.setPixel(0, 0, qRgb(255, 0, 0));
    QImage target = GreyImage(20, 20);
    {
        QPainter painter(&target);
        wizard::DrawStripImage(painter, strip, QPoint(2, 3), 1, 16);
    }
    EXPECT_EQ(target.pixel(2, 3), qRgb(0, 0, 0));
    EXPECT_EQ(target.pixel(17, 17), qRgb(0, 0, 255));
    EXPECT_EQ(target.pixel(3, 3), kGrey);
    // Counting changes over the whole target catches stray pixels that the three spot checks would
    // miss.
    int changed = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            changed += target.pixel(x, y) != kGrey ? 1 : 0;
        }
    }
    EXPECT_EQ(changed, 2) << "nothing of image 0, nothing of the key colour";
}

TEST(UiHelpersTest, CenterWindowOverMovesCentreOntoTheMainWindows) {
    QWidget main;
    main.setGeometry(92, 73, 456, 334);
    QWidget window;
    window.setGeometry(0, 0, 200, 100);
    wizard::CenterWindowOver(window, &main);
    // The main window's centre is (92 + 228, 73 + 167) = (320, 240); taking off half of 200 x 100
    // gives (220, 190).
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(220, 190));
    EXPECT_EQ(window.size(), QSize(200, 100));

    // Halves round toward zero: a 201 x 101 window lands at the same place.
    QWidget odd;
    // The negative start shows that the result does not depend on where the window was before.
    odd.setGeometry(-51, -31, 201, 101);
    wizard::CenterWindowOver(odd, &main);
    EXPECT_EQ(odd.frameGeometry().topLeft(), QPoint(220, 190));
}

TEST(UiHelpersTest, ShowModelessOverMainDisablesTheMainWindow) {
    QWidget main;
    main.setGeometry(92, 73, 456, 334);
    main.show();
    QWidget window;
    window.setGeometry(0, 0, 200, 100);
    wizard::ShowModelessOverMain(window, &main);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(main.isEnabled());
    // The new window has to keep taking input while the main one is blocked.
    EXPECT_TRUE(window.isEnabled());
    const QPoint offset = window.frameGeometry().center() - main.frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2) << "centred, give or take the frames' rounding";
}

TEST(UiHelpersTest, RemoveTrailingBackslashDropsOne) {
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"\\", ""},
        {"c:\\", "c:"},
        {"c:\\mail\\", "c:\\mail"},
        {"c:\\mail\\\\", "c:\\mail\\"},
        {"c:\\mail", "c:\\mail"},
    };
    for (const auto& c : cases) {
        // The helper edits its argument in place, so it gets a copy of the constant case.
        std::string path = c.path;
        wizard::RemoveTrailingBackslash(path);
        EXPECT_EQ(path, c.expected) << "for " << c.path;
    }
}

}  // namespace
