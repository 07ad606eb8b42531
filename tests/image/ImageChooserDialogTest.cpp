// The image chooser: its item lists, its defaults and its one-list form.
#include "ImageDocFixture.h"

#include "image/ImageChooserDialog.h"

#include <QComboBox>

namespace {

// Checks how the chooser turns a separated string into list items, and how shown lists lead to the
// chosen names after accept. A separator ends an item, so a trailing one adds nothing, while two
// in a row enclose an empty item.
TEST(ImageChooserDialogTest, ItemListsSplitAtEverySeparator)
{
    struct Case {
        const char* items;
        QStringList expected;
    } const cases[] = {
        {"a|b|", {"a", "b"}},
        {"a||b|", {"a", "", "b"}},
        {"a|b", {"a", "b"}},
        {"", {}},
        {"|", {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CImageChooserDialog::SplitItems(c.items), c.expected) << c.items;
}

TEST(ImageChooserDialogTest, ListsAreSortedAndDefaultsPickByTheirBeginning)
{
    CImageChooserDialog d;
    d.items1 = d.items2 = "moon.png|cells.tif|Coins.png|";
    // Sorting and matching both ignore case: "co" finds "Coins.png", which sorts between
    // "cells.tif" and "moon.png".
    d.default1 = "co";
    d.show();
    QStringList items;
    for (int i = 0; i < d.List1()->count(); ++i)
        items << d.List1()->itemText(i);
    EXPECT_EQ(items, (QStringList{"cells.tif", "Coins.png", "moon.png"}));
    EXPECT_EQ(d.List1()->currentText(), "Coins.png");
    // Without a default the second list offers the second image.
    EXPECT_EQ(d.List2()->currentText(), "Coins.png");
    EXPECT_EQ(d.windowTitle(), "Compare Images");
    // The lists take free text, which is returned as typed.
    d.List2()->setCurrentText("typed");
    d.accept();
    EXPECT_EQ(d.chosen1, "Coins.png");
    EXPECT_EQ(d.chosen2, "typed");

    CImageChooserDialog one;
    one.captionId = 3019;
    // An empty second label hides the second list, and chosen2 then stays empty.
    one.label2.clear();
    one.items1 = "a|b|";
    // A default that matches nothing falls back to the first item.
    one.default1 = "zz";
    one.show();
    EXPECT_TRUE(one.List2()->isHidden());
    EXPECT_EQ(one.List1()->currentText(), "a");
    EXPECT_EQ(one.windowTitle(), "Copy Calibrations");
    one.accept();
    EXPECT_EQ(one.chosen2, "");
}

} // namespace
