// Geometry of the image document with its planes and annotations, duplicate and zoom.
#include "ImageDocFixture.h"

#include "pixels/BitmapPixelOps.h"

using namespace imagedoctest;

namespace {

// Builds a 24-bit document whose pixels carry their own coordinates, runs one geometric operation
// on it and compares bitmap, planes and annotations with positions worked out by hand. Image()
// makes the document, SetOf() reads a plane back as a point list and Sorted() brings an expected
// list into the same row order, so the two can be compared directly. The fake view and the fake
// annotation layer, reached through viewOf() and annotationsOf(), record what the document told
// them. Further tests cover zoom, refused arguments, duplicating and the menu commands with
// replaced dialogs.
class ImageDocGeometryTest : public ImageDocTest {
protected:
    // A 24-bit w x h image whose pixel (x, y) is RGB(x, y, 7), with plane 2 holding `set`.
    CImageDoc* Image(int w, int h, const std::vector<QPoint>& set)
    {
        // newImage() takes no size, so both options must be set before it runs. They are not put
        // back here.
        Opt(IntOpt::DefaultWidth) = w;
        Opt(IntOpt::DefaultHeight) = h;
        CImageDoc* doc = newImage();
        EXPECT_NE(doc, nullptr);
        // The EXPECT above only records the failure; an ASSERT cannot be used in a function that
        // returns a value, hence the explicit return.
        if (!doc)
            return nullptr;
        // KitPutPixel() takes the row before the column. Red holds x and green holds y, so a moved
        // pixel still tells where it came from.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                KitPutPixel(doc->GetBitmap()->Record(), y, x, KitRgb(x, y, 7));
        // GetOverlay() is called only when there is something to draw, so an empty set leaves the
        // planes as newImage() made them. Index 1 is plane 2.
        if (!set.empty()) {
            CTeskOverlay* p = doc->GetOverlay(1);
            for (const QPoint& q : set)
                p->SetPixel(q.x(), q.y());
        }
        return doc;
    }
    static std::vector<QPoint> SetOf(const CTeskOverlay* p)
    {
        // The scan runs row by row, so the points come out ordered by y, then x. Comparisons with
        // this list depend on that order.
        std::vector<QPoint> out;
        for (int y = 0; y < p->Height(); ++y)
            for (int x = 0; x < p->Width(); ++x)
                if (p->IsPixelSet(x, y))
                    out.push_back({x, y});
        return out;
    }
    static std::vector<QPoint> Sorted(std::vector<QPoint> v)
    {
        // Comparing (y, x) pairs gives the order of SetOf(): {0, 10} comes before {199, 299}.
        std::sort(v.begin(), v.end(), [](QPoint a, QPoint b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
        return v;
    }
};

TEST_F(ImageDocGeometryTest, ExactTurnsAndFlipsMoveImageAndPlanesAlike)
{
    // Where pixel (x, y) of a w x h image goes.
    struct Case {
        const char* name;
        std::function<int(CImageDoc*)> run;
        bool swapsSize;
        // w and h are the sizes before the operation. For Rotate 90 of 30 x 20, (3, 17) goes to
        // (20 - 1 - 17, 3) = (2, 3).
        std::function<QPoint(QPoint, int w, int h)> to;
    } cases[] = {
        {"Rotate 90", [](CImageDoc* d) { return d->Rotate(90, true, 0, 0, 0); }, true,
         [](QPoint p, int, int h) { return QPoint(h - 1 - p.y(), p.x()); }},
        {"Rotate 180", [](CImageDoc* d) { return d->Rotate(180, true, 0, 0, 0); }, false,
         [](QPoint p, int w, int h) { return QPoint(w - 1 - p.x(), h - 1 - p.y()); }},
        {"Rotate 270", [](CImageDoc* d) { return d->Rotate(270, true, 0, 0, 0); }, true,
         [](QPoint p, int w, int) { return QPoint(p.y(), w - 1 - p.x()); }},
        {"Rotate -90 is 270", [](CImageDoc* d) { return d->Rotate(-90 - 720, true, 0, 0, 0); }, true,
         [](QPoint p, int w, int) { return QPoint(p.y(), w - 1 - p.x()); }},
        {"FlipHorizontal", [](CImageDoc* d) { return d->FlipHorizontal(); }, false,
         [](QPoint p, int, int h) { return QPoint(p.x(), h - 1 - p.y()); }},
        {"FlipVertical", [](CImageDoc* d) { return d->FlipVertical(); }, false,
         [](QPoint p, int w, int) { return QPoint(w - 1 - p.x(), p.y()); }},
    };
    // Unequal sides make a mix-up of width and height show.
    const int w = 30, h = 20;
    // The points have no symmetry, so each of the turns and flips above gives a different set.
    const std::vector<QPoint> drawn = {{0, 0}, {29, 0}, {3, 17}, {12, 5}};
    // The case named -90 passes -810. Adding three full turns gives 270, which is why it shares
    // that mapping.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImageDoc* doc = Image(w, h, drawn);
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(c.run(doc), 0);
        EXPECT_EQ(doc->GetWidth(), c.swapsSize ? h : w);
        EXPECT_EQ(doc->GetHeight(), c.swapsSize ? w : h);
        std::vector<QPoint> expected;
        for (QPoint p : drawn)
            expected.push_back(c.to(p, w, h));
        // Mapping breaks the row order: Rotate 90 gives (19, 0), (19, 29), (2, 3), (14, 12), so
        // the list must be sorted before comparing.
        EXPECT_EQ(SetOf(doc->PlaneAt(1)), Sorted(expected));
        EXPECT_EQ(doc->PlaneAt(1)->Width(), doc->GetWidth());
        // These planes were not drawn on, and moving the image must not give them a bitmap.
        for (int i : {0, 2, 3, 4})
            EXPECT_FALSE(doc->PlaneAt(i)->Exists()) << "plane " << i + 1;
        for (QPoint p : {QPoint(0, 0), QPoint(29, 19), QPoint(4, 11)}) {
            const QPoint q = c.to(p, w, h);
            // The place is the new one and the colour the old one: after Rotate 90, (4, 11) lies
            // at (8, 4) and still reads RGB(4, 11, 7).
            EXPECT_EQ(KitGetPixel(doc->GetBitmap()->Record(), q.y(), q.x()), KitRgb(p.x(), p.y(), 7));
        }
        EXPECT_TRUE(doc->GetBitmap()->IsModified());
        EXPECT_GE(viewOf(doc)->selectionClears, 1);
        CloseAll();
    }
}

TEST_F(ImageDocGeometryTest, Rotate90OfA300By200ImageWithPlane2)
{
    CImageDoc* doc = Image(300, 200, {{299, 0}, {10, 199}});
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->Rotate(90, true, 0, 0, 0), 0);
    EXPECT_EQ(doc->GetWidth(), 200);
    EXPECT_EQ(doc->GetHeight(), 300);
    // (299, 0) goes to (199, 299) and (10, 199) to (0, 10); row order puts the second one first.
    EXPECT_EQ(SetOf(doc->PlaneAt(1)), (std::vector<QPoint>{{0, 10}, {199, 299}}));
    EXPECT_EQ(doc->CountExistingPlanes(), 1);
}

TEST_F(ImageDocGeometryTest, Rotate45FillsTheImageCornersAndLeavesThePlaneCornersClear)
{
    // With every plane pixel set, a clear corner after the turn can only be area that the turn
    // added.
    std::vector<QPoint> all;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            all.push_back({x, y});
    CImageDoc* doc = Image(40, 40, all);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->Rotate(45, true, 255, 0, 0), 0);
    // The diagonal of a 40 x 40 square is about 56.6, so a width over 50 proves that the image
    // grew, without fixing how it is rounded.
    ASSERT_GT(doc->GetWidth(), 50);
    ASSERT_EQ(doc->PlaneAt(1)->Width(), doc->GetWidth());
    const int r = doc->GetWidth() - 1, b = doc->GetHeight() - 1;
    for (QPoint corner : {QPoint(0, 0), QPoint(r, 0), QPoint(0, b), QPoint(r, b)}) {
        EXPECT_EQ(KitGetPixel(doc->GetBitmap()->Record(), corner.y(), corner.x()), KitRgb(255, 0, 0));
        EXPECT_FALSE(doc->PlaneAt(1)->IsPixelSet(corner.x(), corner.y()));
    }
    EXPECT_TRUE(doc->PlaneAt(1)->IsPixelSet(doc->GetWidth() / 2, doc->GetHeight() / 2));
    // One entry: the layer is told of the turn once, with the angle as given.
    EXPECT_EQ(annotationsOf(doc)->rotations, std::vector<double>{45});
}

TEST_F(ImageDocGeometryTest, ResizeAndResampleTakeThePlanesAndScaleTheAnnotations)
{
    for (bool resample : {false, true}) {
        SCOPED_TRACE(resample ? "Resample" : "Resize");
        CImageDoc* doc = Image(20, 10, {{0, 0}, {19, 9}});
        ASSERT_NE(doc, nullptr);
        annotationsOf(doc)->marks = {{10, 5}};
        ASSERT_EQ(resample ? doc->Resample(40, 5) : doc->Resize(40, 5), 0);
        EXPECT_EQ(doc->GetWidth(), 40);
        EXPECT_EQ(doc->GetHeight(), 5);
        EXPECT_EQ(doc->PlaneAt(1)->Width(), 40);
        EXPECT_EQ(doc->PlaneAt(1)->Height(), 5);
        // The factors are 40 / 20 = 2 and 5 / 10 = 0.5, so (10, 5) becomes (20, 2.5); the half
        // must survive.
        EXPECT_EQ(annotationsOf(doc)->marks, (std::vector<FakeAnnotations::Mark>{{20, 2.5}}));
        EXPECT_FALSE(doc->PlaneAt(0)->Exists());
    }
}

TEST_F(ImageDocGeometryTest, FailedAnnotationsStopAResampleButNotAResize)
{
    CImageDoc* doc = Image(20, 10, {});
    // The failure stays set for both calls below. Resize() still succeeds and takes the new width,
    // while Resample() returns the layer's code and keeps the width of 10.
    annotationsOf(doc)->failTransform = 20403;
    EXPECT_EQ(doc->Resize(10, 10), 0);
    EXPECT_EQ(doc->GetWidth(), 10);
    EXPECT_EQ(doc->Resample(30, 30), 20403);
    EXPECT_EQ(doc->GetWidth(), 10);
}

TEST_F(ImageDocGeometryTest, FlipsMirrorTheAnnotationsAboutTheCentre)
{
    CImageDoc* doc = Image(20, 10, {});
    annotationsOf(doc)->marks = {{2, 3}};
    ASSERT_EQ(doc->FlipHorizontal(), 0);
    // FlipHorizontal() turns the rows over, so y becomes 10 - 1 - 3 = 6 and x stays. The next flip
    // starts from this result and takes x to 20 - 1 - 2 = 17.
    EXPECT_EQ(annotationsOf(doc)->marks, (std::vector<FakeAnnotations::Mark>{{2, 6}}));
    ASSERT_EQ(doc->FlipVertical(), 0);
    EXPECT_EQ(annotationsOf(doc)->marks, (std::vector<FakeAnnotations::Mark>{{17, 6}}));
}

TEST_F(ImageDocGeometryTest, BadArgumentsAreRefusedBeforeTheImageChanges)
{
    CImageDoc* doc = Image(20, 10, {{1, 1}});
    const auto before = PixelsOf(*doc->GetBitmap());
    // Ordered comparisons with NaN are false, so a plain range test written with them does not
    // catch it.
    EXPECT_NE(doc->Rotate(std::nan(""), true, 0, 0, 0), 0);
    EXPECT_NE(doc->Resize(-3, 10), 0);
    EXPECT_NE(doc->Resample(10, 0), 0);
    EXPECT_NE(doc->SetZoomLevel(std::nan("")), 0);
    EXPECT_EQ(PixelsOf(*doc->GetBitmap()), before);
    EXPECT_EQ(doc->Zoom(), 256);
}

TEST_F(ImageDocGeometryTest, SetZoomLevelClampsAndRounds)
{
    struct Case {
        double zoom;
        // The factor times 256, rounded and held between 8 and 8192: 0.3 gives 76.8 and so 77,
        // 0.01 gives 2.56 and so 8. A negative zoom is clamped too, not refused.
        int value;
    } cases[] = {{100, 8192}, {32, 8192}, {0.01, 8}, {0.3, 77}, {1.0, 256}, {2.5, 640}, {-4, 8}};
    CImageDoc* doc = Image(10, 10, {});
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        EXPECT_EQ(doc->SetZoomLevel(c.zoom), 0);
        EXPECT_EQ(doc->Zoom(), c.value);
        EXPECT_EQ(annotationsOf(doc)->zoom, c.value);
    }
    EXPECT_TRUE(CRecorder::Instance().Script().contains("SetZoomLevel"));
    // The title shows the last case, -4, clamped to 8: 8 / 256 = 0.03125.
    EXPECT_EQ(doc->GetTitle(), "Image1 (0.03125x) *");
}

TEST_F(ImageDocGeometryTest, ZoomKeepsThePointUnderTheCursorInView)
{
    CImageDoc* doc = Image(10, 10, {});
    const QPoint under(3, 4);
    viewOf(doc)->cursorPoint = &under;
    ASSERT_EQ(doc->SetZoomLevel(4), 0);
    EXPECT_EQ(viewOf(doc)->centred, std::vector<QPoint>{under});
    // The view holds the address of a local variable, so it must let go before the test returns.
    viewOf(doc)->cursorPoint = nullptr;
}

TEST_F(ImageDocGeometryTest, SnapFollowsTheOption)
{
    CImageDoc* doc = Image(10, 10, {});
    // Snaps made while the document was created are left out by counting from here.
    const int snaps = viewOf(doc)->snaps;
    ASSERT_EQ(doc->Resize(12, 12), 0);
    EXPECT_EQ(viewOf(doc)->snaps, snaps);
    Opt(IntOpt::SnapWhenResize) = 1;
    ASSERT_EQ(doc->Resize(14, 14), 0);
    EXPECT_EQ(viewOf(doc)->snaps, snaps + 1);
}

TEST_F(ImageDocGeometryTest, DuplicateCopiesPixelsPlanesAndAnnotationsButNoCalibrationOrUndo)
{
    CImageDoc* doc = Image(16, 12, {{2, 2}, {15, 11}});
    ASSERT_EQ(doc->Calibration().CalibrateScaling(2.0, 1.0), 0);
    annotationsOf(doc)->marks = {{1, 1}};
    // The flip gives the source an undo step; without it, the missing undo of the copy would prove
    // nothing.
    ASSERT_EQ(doc->FlipVertical(), 0);
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    auto* copy = doc->Duplicate();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, doc);
    int differing = -1;
    EXPECT_EQ(BitmapCompare(*copy->GetBitmap(), *doc->GetBitmap(), &differing), 0);
    EXPECT_EQ(SetOf(copy->PlaneAt(1)), SetOf(doc->PlaneAt(1)));
    EXPECT_EQ(annotationsOf(copy)->marks, annotationsOf(doc)->marks);
    EXPECT_FALSE(copy->Calibration().IsXYCalibrated());
    EXPECT_FALSE(copy->CanUndo());
    EXPECT_TRUE(doc->CanUndo());
    EXPECT_EQ(copy->GetAutomationName(), "Image1");
    EXPECT_TRUE(copy->IsPermanent());
    const QString script = CRecorder::Instance().Script();
    EXPECT_TRUE(script.contains("Set Image1 = Image0.Duplicate")) << script.toStdString();
    EXPECT_TRUE(script.contains("Image1.Show")) << script.toStdString();
    EXPECT_EQ(tmpl->Documents().size(), 2);
}

TEST_F(ImageDocGeometryTest, MenuCommandsGoThroughTheirDialogs)
{
    CImageDoc* doc = Image(30, 20, {});
    // The dialog hooks are shared by all documents, so they are saved here and put back at the end
    // for later tests.
    CImageDocDialogs saved = CImageDoc::Dialogs();
    int seenMode = 0, seenOptions = 0;
    CImageDoc::Dialogs().rotate = [&](const KitBitmap*, int* angle, int* flags, KitColorRef*, int options) {
        seenOptions = options;
        *angle = 9000;
        *flags = 1;
        // 1 is the kit's Ok, whereas the document's commands report success as 0.
        return 1;
    };
    CImageDoc::Dialogs().resize = [&](const KitBitmap*, int* w, int* h, int mode) {
        seenMode = mode;
        EXPECT_EQ(*w, doc->GetWidth());
        *w = 7;
        *h = 9;
        return 1;
    };
    EXPECT_EQ(doc->OnRotateAnyAngle(), 0);
    EXPECT_EQ(seenOptions, 0x40000003);
    // Read as whole degrees, 9000 would be 25 full turns and leave the width at 30. A width of 20
    // shows a quarter turn, so the dialog's angle counts hundredths.
    EXPECT_EQ(doc->GetWidth(), 20);
    EXPECT_EQ(doc->OnResizeCommand(true), 0);
    EXPECT_EQ(seenMode, 2);
    EXPECT_EQ(doc->GetWidth(), 7);
    CImageDoc::Dialogs().resize = [](const KitBitmap*, int*, int*, int) { return kit::ErrDialogCancelled; };
    // The kit's cancel code comes back unchanged, and the width stays at 7.
    EXPECT_EQ(doc->OnResizeCommand(false), kit::ErrDialogCancelled);
    EXPECT_EQ(doc->GetWidth(), 7);
    CImageDoc::Dialogs() = saved;
}

} // namespace
