/*
 * Loads the wizard's pictures from the installed resources and checks their sizes, transparency
 * and differences by looking at pixels. Pictures are told apart by putting their raw bytes in a
 * set: equal ones fall together, so the size of the set counts the distinct ones.
 */
#include "wizard/artwork.h"

#include <gtest/gtest.h>

#include <set>

#include "core/text_ids.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "wizard/ui_helpers.h"

namespace {

class ArtworkTest : public testing::Test {
  protected:
    void SetUp() override { platform::InstallResources(&resources::ProgramResources()); }
};

TEST_F(ArtworkTest, BitmapsHaveTheirSizes) {
    const struct {
        uint16_t id;
        int width, height;
        bool keyed;  // a strip with the transparent colour around its pictures
    } bitmaps[] = {
        {core::BitmapId::kWelcome, 240, 90, false}, {core::BitmapId::kDrives, 64, 15, true},
        {core::BitmapId::kFolders, 32, 15, true},   {core::BitmapId::kFlatChecks, 33, 11, false},
        {core::BitmapId::kChecks, 33, 11, false},
    };
    for (const auto& b : bitmaps) {
        SCOPED_TRACE(b.id);
        const QImage image = wizard::LoadBitmapResource(b.id);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(b.width, b.height));
        // Compares two truths, so it also fails when a bitmap not marked as keyed has the
        // transparent colour in its corner.
        EXPECT_EQ(image.pixel(0, 0) == wizard::kTransparentKey, b.keyed);
    }
    const QImage welcome = wizard::LoadBitmapResource(core::BitmapId::kWelcome);
    EXPECT_EQ(welcome.format(), QImage::Format_Indexed8);
    EXPECT_EQ(welcome.colorCount(), 256);
    // An id without a bitmap gives a null image.
    EXPECT_TRUE(wizard::LoadBitmapResource(999).isNull());
}

TEST_F(ArtworkTest, CheckImagesAreThreeDifferentSquares) {
    for (uint16_t id : {core::BitmapId::kChecks, core::BitmapId::kFlatChecks}) {
        SCOPED_TRACE(id);
        const QImage strip = wizard::LoadBitmapResource(id);
        std::set<QByteArray> images;
        for (int i = 0; i < 3; ++i) {
            // The 33 pixel strip is cut at x = 0, 11 and 22. At four bytes a pixel a row takes 44
            // bytes with no padding, so the bytes compared are picture data alone.
            const QImage square =
                strip.copy(11 * i, 0, 11, 11).convertToFormat(QImage::Format_RGB32);
            images.insert(QByteArray(reinterpret_cast<const char*>(square.constBits()),
                                     static_cast<qsizetype>(square.sizeInBytes())));
        }
        EXPECT_EQ(images.size(), 3u);
        // The point (5, 5) is the middle of the first square, the picture for tick 0.
        EXPECT_EQ(strip.pixel(5, 5), qRgb(255, 255, 255)) << "the unticked box is empty";
    }
}

TEST_F(ArtworkTest, SearchIconsAreFiveDifferentTransparentSquares) {
    std::set<QByteArray> images;
    for (uint16_t id = core::IconId::kSearchFirst; id <= core::IconId::kSearchLast; ++id) {
        SCOPED_TRACE(id);
        // Converted so that every icon has an alpha channel in the same layout, for the corner
        // test and the byte comparison alike. A null image stays null and fails the size check.
        const QImage icon = wizard::LoadIconResource(id).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(icon.size(), QSize(32, 32));
        EXPECT_EQ(qAlpha(icon.pixel(0, 31)), 0) << "a corner shows what is behind";
        EXPECT_EQ(qAlpha(icon.pixel(12, 23)), 255);
        images.insert(QByteArray(reinterpret_cast<const char*>(icon.constBits()),
                                 static_cast<qsizetype>(icon.sizeInBytes())));
    }
    // Five also means that the range of ids holds no fewer than five icons.
    EXPECT_EQ(images.size(), 5u) << "each step of the turn differs";
    EXPECT_TRUE(wizard::LoadIconResource(core::BitmapId::kWelcome).isNull()) << "not an icon";
}

}  // namespace
