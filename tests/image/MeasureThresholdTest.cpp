/*
 * Checks how intensity and colour thresholds turn image pixels into set bits of an overlay plane.
 * Each call replaces the plane's earlier contents with the pixels that fall in at least one range,
 * and can be undone. IntensityThreshold and ColorThreshold are the macro forms, taking arrays of
 * limits and an overlay number from 1, while ApplyIntensityThreshold takes range records and a
 * plane index from 0. Refused arguments must leave the planes, the undo history and the recorded
 * script alone.
 */
#include "MeasureFixture.h"

namespace {

TEST_F(MeasureTest, IntensityThresholdFromAMacroReplacesThePlaneAndIsUndoable)
{
    CImageDoc* doc = ObjectsImage();
    ASSERT_TRUE(doc);
    // Earlier contents outside the ranges go.
    doc->GetOverlay(1)->SetPixel(0, 0);
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    const QString before = Script();

    // Two ranges: 100 alone and 140..160.
    EXPECT_EQ(IntensityThreshold(*doc, 2, 2, Longs({100, 140}), Longs({100, 160})), 0);
    EXPECT_EQ(SetBits(doc, 1), 4 + 1);
    EXPECT_TRUE(PlaneBit(doc, 1, 10, 5));
    EXPECT_TRUE(PlaneBit(doc, 1, 16, 9));
    EXPECT_FALSE(PlaneBit(doc, 1, 0, 0));
    EXPECT_FALSE(PlaneBit(doc, 1, 2, 2));
    EXPECT_EQ(doc->GetBitsPerPixel(), 24);
    const QString added = Script().mid(before.size());
    // Arrays cannot be written into the call itself, so the script names variables for them, and
    // the numbering runs on from the left to the right array.
    EXPECT_TRUE(added.contains(".IntensityThreshold(2, 2, Left0, Right1)")) << added.toStdString();

    ASSERT_EQ(doc->Undo(), 0);
    EXPECT_EQ(SetBits(doc, 1), 1);
    EXPECT_TRUE(PlaneBit(doc, 1, 0, 0));
}

TEST_F(MeasureTest, ThresholdArgumentsThatAreRefused)
{
    CImageDoc* doc = ObjectsImage();
    ASSERT_TRUE(doc);
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    const QString before = Script();
    // Arrays of one element suit a call with one range; asking for two ranges with them is what
    // makes them too short.
    const QVariant one = Longs({0}), high = Longs({255});
    struct Case {
        const char* name;
        std::function<int()> call;
        int result;
    } const cases[] = {
        {"overlay 0", [&] { return IntensityThreshold(*doc, 0, 1, one, high); }, 2040},
        {"overlay 6", [&] { return ColorThreshold(*doc, 6, true, 1, one, one, high, high); }, 2040},
        {"no ranges", [&] { return IntensityThreshold(*doc, 1, 0, one, high); }, 130},
        {"no colour ranges", [&] { return ColorThreshold(*doc, 1, false, -3, one, one, high, high); }, 130},
        {"arrays too short", [&] { return IntensityThreshold(*doc, 1, 2, one, high); }, 4046},
        {"not an array", [&] { return ColorThreshold(*doc, 1, false, 1, QVariant(3), one, high, high); }, 4045},
        {"count beyond any array", [&] { return IntensityThreshold(*doc, 1, 1 << 30, one, high); }, 4046},
        {"plane 5", [&] {
             // Planes are counted from 0 here, so 5 is the first index past the last plane,
             // although 5 is a valid overlay number.
             const CThresholdRange r{0, 0, 255, 0};
             return ApplyIntensityThreshold(*doc, 5, 1, &r);
         }, 2040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.shown.clear();
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(prompter.shown.size(), 1u);
    }
    EXPECT_EQ(Script(), before);
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(SetBits(doc, p), 0) << p;
    EXPECT_FALSE(doc->CanUndo());
}

TEST_F(MeasureTest, ColorThresholdSelectsByHueAndSaturation)
{
    CImageDoc* doc = NewImage();
    ASSERT_TRUE(doc);
    // Pure red, pure green and a grey give one pixel inside the range, one with the wrong hue and
    // one without a hue. The green value is a third of the way round a scale of 255.
    doc->GetBitmap()->SetPixel(1, 0, 255, 0, 0);   // hue 0, saturation 100
    doc->GetBitmap()->SetPixel(2, 0, 0, 255, 0);   // hue 85
    doc->GetBitmap()->SetPixel(3, 0, 128, 128, 128); // grey
    // Hue 0..9 (right is the highest + 1), saturation 50..100.
    EXPECT_EQ(ColorThreshold(*doc, 1, false, 1, Longs({0}), Longs({50}), Longs({10}), Longs({101})), 0);
    EXPECT_TRUE(PlaneBit(doc, 0, 1, 0));
    EXPECT_FALSE(PlaneBit(doc, 0, 2, 0));
    EXPECT_FALSE(PlaneBit(doc, 0, 3, 0));
    EXPECT_FALSE(PlaneBit(doc, 0, 0, 0)) << "black is grey";
    // With mono included every grey pixel comes in whatever the ranges.
    EXPECT_EQ(ColorThreshold(*doc, 1, true, 1, Longs({200}), Longs({0}), Longs({201}), Longs({1})), 0);
    EXPECT_FALSE(PlaneBit(doc, 0, 1, 0));
    EXPECT_TRUE(PlaneBit(doc, 0, 3, 0));
    // All pixels but the red and the green one are grey, black ones included, hence the 2 taken
    // off.
    EXPECT_EQ(SetBits(doc, 0), kWidth * kHeight - 2);
}

TEST_F(MeasureTest, OtherDepthsAreThresholdedThroughACopy)
{
    for (int bpp : {8, 4, 16}) {
        SCOPED_TRACE(bpp);
        Opt(IntOpt::DefaultBPP) = bpp;
        CImageDoc* doc = NewImage();
        ASSERT_TRUE(doc);
        const int depth = doc->GetBitsPerPixel();
        doc->GetBitmap()->SetPixel(4, 3, 255, 255, 255);
        const int bright = GetPixelIntensity(*doc, 4, 3);
        ASSERT_GT(bright, 0);
        // The lower limit 1 keeps out the black background, and the upper limit is high enough for
        // the intensities of each depth tried, so exactly the one bright pixel is selected.
        const CThresholdRange range{1, 0, 65535, 0};
        EXPECT_EQ(ApplyIntensityThreshold(*doc, 3, 1, &range), 0);
        EXPECT_EQ(SetBits(doc, 3), 1);
        EXPECT_TRUE(PlaneBit(doc, 3, 4, 3));
        EXPECT_EQ(doc->GetBitsPerPixel(), depth) << "the image keeps its depth";
        EXPECT_EQ(GetPixelIntensity(*doc, 4, 3), bright);
        // Each round closes its image before the next depth; clearing the flag first avoids the
        // question to save.
        doc->SetModifiedFlag(false);
        doc->OnCloseDocument();
        Flush();
    }
}

} // namespace
