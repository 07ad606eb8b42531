// The overlay commands in the program's menus: none grey over an image, the View items
// following their planes, and the mouse modes checked while they are on.
#include "framework/CommandIds.h"
#include "framework/FrameworkHost.h"
#include "image/ImageDoc.h"
#include "image/MeasureCommands.h"

#include "ShellFixture.h"

namespace {

class OverlayMenuTest : public ShellTest {
protected:
    // The cast gives null if the template answers no image document, so callers assert the result
    // first.
    CImageDoc* NewImage() { return qobject_cast<CImageDoc*>(app->ImageTemplate()->OpenDocumentFile(QString())); }
};

} // namespace

TEST_F(OverlayMenuTest, OverAnImageEveryOverlayCommandWorks)
{
    Opt(IntOpt::DefaultWidth) = 30;
    Opt(IntOpt::DefaultHeight) = 20;
    CImageDoc* doc = NewImage();
    ASSERT_TRUE(doc);
    Flush();
    for (int id : {kCmdImageMaskOverlay1, kCmdImageMaskOverlay5, kCmdViewShowAllOverlays, kCmdViewHideAllOverlays,
                   kCmdEditClearAllOverlays, kCmdImageOverlayMath, kCmdImageOverlayFilters, kCmdImageAddOverlay1,
                   kCmdImageAddOverlay5, kCmdImageAddAllOverlays, kCmdModeFill, kCmdModeOverlayDraw, kCmdModeOverlayGrid})
        EXPECT_TRUE(Enabled(id)) << id;
    // Relies on the five View commands having consecutive ids. They stay grey until their plane
    // exists.
    for (int id = kCmdViewOverlay1; id <= kCmdViewOverlay5; ++id)
        EXPECT_FALSE(Enabled(id)) << "no plane yet: " << id;
    const CThresholdRange everything{0, 0, 255, 0};
    // Planes count from zero and commands from one: plane 1 belongs to kCmdViewOverlay2. The
    // threshold creates it, which enables and checks the menu item.
    ASSERT_EQ(ApplyIntensityThreshold(*doc, 1, 1, &everything), 0);
    EXPECT_TRUE(Enabled(kCmdViewOverlay2));
    EXPECT_TRUE(Checked(kCmdViewOverlay2));
    // The command toggles, so it hides the plane without removing it.
    router->Execute(kCmdViewOverlay2);
    EXPECT_FALSE(doc->PlaneAt(1)->IsShown());
    EXPECT_FALSE(Checked(kCmdViewOverlay2));
    router->Execute(kCmdViewShowAllOverlays);
    EXPECT_TRUE(doc->PlaneAt(1)->IsShown());
    // Adding an overlay paints it into the image and removes the plane. The corner pixel, which
    // the threshold had marked, becomes pure green.
    router->Execute(kCmdImageAddOverlay2);
    EXPECT_FALSE(doc->PlaneAt(1)->Exists());
    EXPECT_EQ(KitGetPixel(doc->GetBitmap()->Record(), 0, 0), KitRgb(0, 255, 0));
    // Mouse modes exclude each other: choosing fill (2) clears the check mark of the grid (11).
    router->Execute(kCmdModeOverlayGrid);
    EXPECT_EQ(CurrentMouseMode(), 11);
    EXPECT_TRUE(Checked(kCmdModeOverlayGrid));
    router->Execute(kCmdModeFill);
    EXPECT_EQ(CurrentMouseMode(), 2);
    EXPECT_TRUE(Checked(kCmdModeFill));
    EXPECT_FALSE(Checked(kCmdModeOverlayGrid));
    EXPECT_TRUE(prompter.shown.empty());
}
