/*
 * Checks the widget library's pictures: SmallImage gives one neutral picture for indices without a
 * name and a picture of its own to each named index, CommandIcon gives each toolbar command a
 * distinct picture, and the logo and splash pictures have fixed sizes. Pictures are compared as
 * images rendered at a set size.
 */
#include "widgets/ImageList.h"

#include <QImage>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Renders the icon at size by size and turns it into a QImage, so two icons can be compared pixel
// for pixel.
QImage picture(const QIcon& icon, int size) {
    return icon.pixmap(size, size).toImage();
}

TEST(SmallImageTest, NamedIndicesHaveDistinctPicturesOthersANeutralOne) {
    const QImage neutral = picture(widgets::SmallImage(-1), 16);
    ASSERT_FALSE(neutral.isNull());
    EXPECT_EQ(neutral.size(), QSize(16, 16));
    // An index such as 7 or 1000 that names no picture falls back to the same neutral picture as
    // -1.
    EXPECT_EQ(picture(widgets::SmallImage(7), 16), neutral);
    EXPECT_EQ(picture(widgets::SmallImage(1000), 16), neutral);

    const int named[] = {widgets::ImgAction, widgets::ImgOrder, widgets::ImgCalendar, widgets::ImgPoints};
    for (int index : named) {
        const QImage image = picture(widgets::SmallImage(index), 16);
        EXPECT_EQ(image.size(), QSize(16, 16)) << index;
        EXPECT_NE(image, neutral) << index;
        for (int other : named) {
            if (other == index)
                continue;
            EXPECT_NE(image, picture(widgets::SmallImage(other), 16)) << index << " " << other;
        }
    }
}

TEST(CommandIconTest, EveryToolBarCommandHasAPictureOfItsOwn) {
    const char* const commands[] = {
        "actExit",     "Transfer",   "ActionRAS",      "ActionAktAll",
        "CloseChild",  "OpenObjZbo", "OpenObjPrehled", "OpenZbozi",
        "OpenFaktury", "OpenStats",  "OpenEvidPol",    "ActionRunOnlineServices",
        "First",       "Prior",      "Next",           "Last",
        "Insert",      "Delete",     "Edit",           "Post",
        "Cancel",      "Refresh",    "Commit",         "Rollback",
        "Application", "Filter",     "FilterDefinition", "QuickFilter",
        "Search",      "Favorites",  "AddFavorite",    "RemoveFavorite",
        "Detail",      "Photo",      "Discount",       "OwnPrices",
        "Print",       "Clipboard",  "Columns",        "CancelOrder",
        "SendOrder",   "CompleteOrder", "Import",      "Export",
        "ZoomIn",      "ZoomOut",    "FitWidth",       "FitPage",
        "UserList",    "Dial",       "HangUp"};
    const QImage neutral = picture(widgets::CommandIcon(QStringLiteral("NoSuchCommand")), 24);
    ASSERT_FALSE(neutral.isNull());

    // Each picture is compared with every earlier one, so any two commands sharing a picture fail.
    std::vector<QImage> seen;
    for (const char* command : commands) {
        const QImage image = picture(widgets::CommandIcon(QString::fromLatin1(command)), 24);
        EXPECT_EQ(image.size(), QSize(24, 24)) << command;
        EXPECT_NE(image, neutral) << command;
        for (const QImage& earlier : seen)
            EXPECT_NE(image, earlier) << command;
        seen.push_back(image);
    }
    // The lookup ignores letter case.
    EXPECT_EQ(picture(widgets::CommandIcon(QStringLiteral("first")), 24),
              picture(widgets::CommandIcon(QStringLiteral("First")), 24));
}

TEST(ProgramPicturesTest, LogoTileAndSplashPictureHaveTheirSizes) {
    EXPECT_EQ(widgets::LogoBitmap().size(), QSize(200, 120));
    EXPECT_EQ(widgets::SplashPicture().size(), QSize(470, 265));
}

} // namespace
