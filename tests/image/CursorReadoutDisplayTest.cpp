// The cursor readout of real image documents in the status bar: 8-bit, deep grey, 24-bit
// and calibrated images, and the cursor window of trace measurement.
#include "ImageViewFixture.h"

#include "image/CursorReadoutDisplay.h"
#include "pixels/ColorArithmetic.h"

using namespace imageviewtest;

namespace {

class CursorReadoutDisplayTest : public ImageViewTest {
protected:
    void TearDown() override
    {
        Opt(IntOpt::CursorWindowSize) = 0;
        Opt(IntOpt::CursorWindowShape) = 1;
        Opt(IntOpt::DisplayUnCal) = 0;
        ImageViewTest::TearDown();
    }
    CImageDoc* greyImage(int w, int h)
    {
        WriteImage(path("grey.bmp"), w, h, 8);
        return open(path("grey.bmp"));
    }
    CImageDoc* deepImage(int w, int h, int value)
    {
        CImageDoc* doc = newImage();
        CTeskBitmap b;
        EXPECT_EQ(KitCreateBitmap(b.Record(), 0, w, h, 12, kit::OrderGray), kit::Ok);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                b.SetPixel(x, y, std::uint16_t(value), std::uint16_t(value), std::uint16_t(value));
        EXPECT_EQ(doc->ReplaceImage(&b), 0);
        return doc;
    }
};

TEST_F(CursorReadoutDisplayTest, TheTextShowsThePixelOfEachKindOfImage)
{
    CImageDoc* grey = greyImage(10, 8);
    EXPECT_EQ(CursorReadoutText(*grey, {3, 2}).toStdString(),
              "X 0003   Y 0002   Red 0023  Green 0023  Blue 0023   Uncal Inten 0023   ");

    CImageDoc* colour = patternImage(10, 8);
    const int i = RgbToIntensity(87, 82, 100);
    EXPECT_EQ(CursorReadoutText(*colour, {3, 2}).toStdString(),
              QString::asprintf("X 0003   Y 0002   Red 0087  Green 0082  Blue 0100   Uncal Inten %04d   ", i)
                  .toStdString());

    // Deep grey: the value in all three, over the 19 x 19 window of trace measurement.
    CImageDoc* deep = deepImage(30, 30, 4000);
    Opt(IntOpt::Mode) = 3;
    Opt(IntOpt::CursorWindowSize) = 9;
    Opt(IntOpt::CursorWindowShape) = 0;
    EXPECT_EQ(CursorReadoutText(*deep, {15, 15}).toStdString(),
              "X 0015   Y 0015   Red 4000  Green 4000  Blue 4000   Uncal Inten 4000   ");
    // One darker pixel in the square window, then in the round one of 225 pixels.
    deep->GetBitmap()->SetPixel(15, 15, 100, 100, 100);
    EXPECT_TRUE(CursorReadoutText(*deep, {15, 15}).contains("Uncal Inten 3989")) << CursorReadoutText(*deep, {15, 15}).toStdString();
    Opt(IntOpt::CursorWindowShape) = 1;
    EXPECT_TRUE(CursorReadoutText(*deep, {15, 15}).contains("Uncal Inten 3982"));
    // Outside trace measurement the window is the pixel alone, whatever its size option.
    Opt(IntOpt::Mode) = 0;
    EXPECT_TRUE(CursorReadoutText(*deep, {15, 15}).contains("Uncal Inten 0100"));

    EXPECT_EQ(CursorReadoutText(*grey, {10, 3}).toStdString(),
              "Cursor location (X: 010  Y: 003) is outside of the image (Image dimensions: 10 x 8)");
}

TEST_F(CursorReadoutDisplayTest, ACalibratedImageShowsCalibratedValues)
{
    CImageDoc* grey = greyImage(10, 8);
    ASSERT_EQ(grey->Calibration().CalibrateScaling(2.0, 1.0), 0);
    const double pixel[2] = {0, 255}, value[2] = {0, 1};
    ASSERT_EQ(grey->Calibration().CalibrateIntensity(pixel, value, "OD"), 0);
    // 23 of 255 is 0.090 OD; (3, 2) at half a unit per pixel is (1.5, 1).
    EXPECT_EQ(CursorReadoutText(*grey, {3, 2}).toStdString(),
              "Cal X 0001.500  Y 0001.000   Red 0023  Green 0023  Blue 0023   Inten 0000.090   ");
    Opt(IntOpt::DisplayUnCal) = 1;
    EXPECT_EQ(CursorReadoutText(*grey, {3, 2}).toStdString(),
              "X 0003   Y 0002   Cal X 0001.500  Y 0001.000   Red 0023  Green 0023  Blue 0023   "
              "Uncal Inten 0023   Inten 0000.090   ");
    // The "Intensity" measurement takes the same mean.
    std::uint16_t r, g, b;
    EXPECT_NEAR(grey->GetCursorWindowValues(3, 2, &r, &g, &b), 23.0 / 255, 1e-12);
    EXPECT_EQ(r, 23);
}

TEST_F(CursorReadoutDisplayTest, MovingTheMouseOverTheImageFillsTheStatusPane)
{
    InstallCursorReadout();
    CImageDoc* grey = greyImage(40, 30);
    CImageView* view = viewOf(grey);
    setClientSize(view, 200, 200);
    view->SetZoom(512);
    QTest::mouseMove(view->Viewport(), view->ImageToClient({3, 2}) + QPoint(1, 1));
    EXPECT_EQ(frame->StatusPaneText().toStdString(),
              "X 0003   Y 0002   Red 0023  Green 0023  Blue 0023   Uncal Inten 0023   ");
}

} // namespace
