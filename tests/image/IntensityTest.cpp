// Brightness, contrast and the histogram stretch: what reaches the kit, what is recorded,
// the stretch dialog's rules, and its preview that leaves no trace when cancelled.
#include "ImageFiltersFixture.h"

#include "core/MessageIds.h"
#include "image/HistoStretchDialog.h"
#include "image/StretchSurface.h"
#include "kit/KitDlg.h"
#include "pixels/BitmapPixelOps.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace imagedoctest;

namespace {

// A 12-bit grey image of the fixture's pattern.
CImageDoc* DeepImage(ImageFiltersTest& t, CImageDoc* doc)
{
    CTeskBitmap b;
    EXPECT_EQ(KitCreateBitmap(b.Record(), 1, 20, 10, 12, kit::OrderGray), kit::Ok);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            // The largest value is 19 x 200 + 9 x 7 = 3863, so the remainder by 4096 changes
            // nothing at this size and each row rises from left to right. Equal channels keep the
            // pixel grey.
            const auto v = std::uint16_t((x * 200 + y * 7) % 4096);
            b.SetPixel(x, y, v, v, v);
        }
    EXPECT_EQ(doc->ReplaceImage(&b), 0);
    // Cleared so that a later IsModified tells of the change under test and not of this setup.
    doc->SetModifiedFlag(false);
    (void)t;
    return doc;
}

} // namespace

TEST_F(ImageFiltersTest, StretchChecksItsRangeBeforeItRecords)
{
    // The limits follow the image's depth: 4095 is past the 255 of an 8-bit image but is the last
    // level of a 12-bit one. An old start equal to the old end is refused too, as the old range
    // must span at least one step.
    struct Case {
        const char* name;
        int bpp;
        int a, b, c, d;
        int result;
    } cases[] = {
        {"old start not below old end", 24, 10, 10, 0, 255, kMsgBadStretchRange},
        {"12-bit range on 8 bits", 8, 0, 4095, 0, 4095, kMsgBadStretchRange},
        {"12-bit range on 12 bits", 12, 0, 4095, 0, 4095, 0},
        {"negative", 24, -1, 100, 0, 255, kMsgBadStretchRange},
        {"plain", 8, 0, 100, 0, 255, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImageDoc* doc = c.bpp == 12 ? DeepImage(*this, newImage()) : Image(24, 18, c.bpp);
        prompter.shown.clear();
        const std::vector<KitColorRef> before = Pixels(doc);
        int rc = -1;
        const QString script = Recorded([&] { rc = doc->StretchHistogram(c.a, c.b, c.c, c.d); });
        EXPECT_EQ(rc, c.result);
        // A refused stretch shows one message and leaves the script, the pixels and the undo state
        // as they were, so the range has to be checked before any of these is touched.
        if (c.result) {
            ASSERT_EQ(prompter.shown.size(), 1u);
            EXPECT_TRUE(prompter.shown[0].text.startsWith("One or more of the intensities you provided is invalid."));
            EXPECT_FALSE(script.contains("StretchHistogram"));
            EXPECT_EQ(Pixels(doc), before);
            EXPECT_FALSE(doc->CanUndo());
        } else {
            EXPECT_TRUE(prompter.shown.empty());
            EXPECT_TRUE(script.contains(QStringLiteral(".StretchHistogram(%1, %2, %3, %4)").arg(c.a).arg(c.b).arg(c.c).arg(c.d)));
            EXPECT_TRUE(doc->CanUndo());
            EXPECT_TRUE(doc->IsModified());
        }
        CloseAll();
    }
}

TEST_F(ImageFiltersTest, StretchMapsTheOldRangeOntoTheNew)
{
    CImageDoc* doc = Image(4, 1, 8, kit::OrderGray);
    const std::uint16_t in[4] = {0, 50, 100, 200};
    for (int x = 0; x < 4; ++x)
        doc->GetBitmap()->SetPixel(x, 0, in[x], in[x], in[x]);
    // The slope is 255 / 100 = 2.55, so 50 gives 127.5, cut to 127. The value 200 lies above the
    // old end and is held at the new end, 255, instead of the 510 the slope would give.
    ASSERT_EQ(doc->StretchHistogram(0, 100, 0, 255), 0);
    // Truncated: 100 x (255 / 100.0) lies just below 255 in floating point.
    const int want[4] = {0, 127, 254, 255};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(doc->GetBitmap()->GetIntensity(x, 0), want[x]) << x;
}

TEST_F(ImageFiltersTest, BrightnessAndContrastPassTenTimesTheirValue)
{
    struct Case {
        const char* name;
        std::function<int(CImageDoc*)> call;
        std::function<int(KitBitmap*)> want;
        const char* recorded;
    } cases[] = {
        {"brightness", [](CImageDoc* d) { return d->AdjustBrightness(25); },
         [](KitBitmap* b) { return KitChangeBrightness(b, 250); }, ".AdjustBrightness(25)"},
        {"contrast", [](CImageDoc* d) { return d->AdjustContrast(-40); },
         [](KitBitmap* b) { return KitChangeContrast(b, -400); }, ".AdjustContrast(-40)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImageDoc* doc = Image();
        // The copy is taken before the call and changed by the kit directly with ten times the
        // value, so the document's pixels are compared with what the kit itself makes of the same
        // input.
        KitBitmap want = CopyOf(doc);
        ASSERT_EQ(c.want(&want), kit::Ok);
        int rc = -1;
        const QString script = Recorded([&] { rc = c.call(doc); });
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(Pixels(doc), PixelsOfRecord(want));
        EXPECT_TRUE(script.contains(doc->GetAutomationName() + c.recorded)) << script.toStdString();
        EXPECT_TRUE(doc->CanUndo());
        CloseAll();
    }
    // Out of the kit's range: reported, the image left as it was, yet marked changed.
    CImageDoc* doc = Image();
    const std::vector<KitColorRef> before = Pixels(doc);
    EXPECT_NE(doc->AdjustBrightness(101), 0);
    EXPECT_EQ(Pixels(doc), before);
    EXPECT_EQ(prompter.shown.size(), 1u);
}

TEST_F(ImageFiltersTest, TheValueDialogsGiveATenthOfTheirValue)
{
    // The typed value is divided by ten and cut towards zero: 255 gives 25, -37 gives -3, and -5
    // gives 0, which is still recorded. The 12-bit row expects options without the 0x40000000 bit
    // that the 8-bit contrast row has.
    struct Case {
        int command, bpp, typed;
        int options;
        const char* recorded;
    } cases[] = {
        {kCmdImageIntensityBrightness, 24, 255, 0x40000002, ".AdjustBrightness(25)"},
        {kCmdImageIntensityBrightness, 24, -37, 0x40000002, ".AdjustBrightness(-3)"},
        {kCmdImageIntensityContrast, 8, 99, 0x40000004, ".AdjustContrast(9)"},
        {kCmdImageIntensityContrast, 12, -5, 4, ".AdjustContrast(0)"},
    };
    int options = 0;
    int typed = 0;
    // Takes the place of the dialog: it notes the options it is called with and hands back the
    // row's value. It holds references to the two locals above, so it must be taken out again
    // before the test returns.
    CImageDoc::Dialogs().changeValue = [&](const KitBitmap*, int* value, int*, int o) {
        options = o;
        *value = typed;
        return kit::Ok;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recorded);
        CImageDoc* doc = c.bpp == 12 ? DeepImage(*this, newImage()) : Image(24, 18, c.bpp);
        typed = c.typed;
        const QString script = Recorded([&] { RunCommand(doc, c.command); });
        EXPECT_EQ(options, c.options);
        EXPECT_TRUE(script.contains(doc->GetAutomationName() + c.recorded)) << script.toStdString();
        CloseAll();
    }
    CImageDoc::Dialogs().changeValue = {};
}

TEST(HistoStretchRules, LevelsHandlesAndRepairs)
{
    using namespace histostretch;
    // Two pixels make one of 256 steps: x 156 is 100 pixels right of the left end at 56, which is
    // step 50, and at 16 levels a step that is 800. Positions beyond either end are held at 0 or
    // at the last level.
    EXPECT_EQ(LevelFromX(156, 56, 16, 4096), 800);
    EXPECT_EQ(LevelFromX(156, 56, 1, 256), 50);
    EXPECT_EQ(LevelFromX(10, 56, 1, 256), 0);
    EXPECT_EQ(LevelFromX(900, 56, 1, 256), 255);
    EXPECT_TRUE(TakesEnd(50, 0, 100));   // a tie takes the end
    EXPECT_FALSE(TakesEnd(49, 0, 100));
    EXPECT_TRUE(TakesEnd(51, 0, 100));
    // The values are old start, old end, new start and new end. A new start that is too large
    // loses its last digits until it fits, 99999 becoming 99, while a new end of 300 is held at
    // 255. An old start equal to the old end goes one below it, 10 to 9; at 0 there is no room
    // below, so the old end moves to 1.
    struct Case {
        CStretchValues in;
        int levels;
        CStretchValues out;
    } cases[] = {
        {{0, 255, 2555, 255}, 256, {0, 255, 255, 255}},
        {{0, 255, 99999, 300}, 256, {0, 255, 99, 255}},
        {{10, 10, 0, 255}, 256, {9, 10, 0, 255}},
        {{0, 0, 0, 255}, 256, {0, 1, 0, 255}},
        {{-5, 5000, 0, 4095}, 4096, {0, 4095, 0, 4095}},
        {{20, 30, 40, 50}, 256, {20, 30, 40, 50}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Normalised(c.in, c.levels), c.out);
    EXPECT_EQ(DefaultContrast(4096), (CStretchValues{0, 4095, 0, 4095}));

    // The preview maps each entry's channels through the stretch in 8-bit terms.
    std::array<KitRgbQuad, 256> kept{};
    for (int i = 0; i < 256; ++i)
        kept[std::size_t(i)] = {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2), 7};
    const auto p = PreviewPalette(kept, {1600, 3200, 0, 4095}, 16);
    // a..b = 100..200 onto 0..255 with the slope 4095 / 1600: blue 150 -> 127, green 105 -> 12,
    // red 75 (below a) -> 0.
    EXPECT_EQ(p[150], (KitRgbQuad{127, 12, 0, 7}));
    // Green is 255 here, above b = 200, and goes to the top; blue and red are 0, below a = 100.
    // The fourth byte, 7, passes through unchanged.
    EXPECT_EQ(p[0], (KitRgbQuad{0, 255, 0, 7}));
}

TEST_F(ImageFiltersTest, MaximumContrastTakesTheHistogramsEnds)
{
    CImageDoc* doc = DeepImage(*this, newImage());
    CHistoStretchDialog dialog(*doc);
    ASSERT_EQ(dialog.Prepare(), 0);
    // The histogram counts in 256 levels, so a level becomes a 12-bit value when multiplied by
    // 4096 / 256 = 16. The old range takes the histogram's ends and the new one stays full; the
    // edit box must follow the values.
    dialog.OnMaximizeContrast();
    const CHistogram& h = dialog.Histogram();
    EXPECT_EQ(dialog.Values(), (CStretchValues{h.GetLowestLevel() * 16, h.GetHighestLevel() * 16, 0, 4095}));
    EXPECT_EQ(dialog.Edit(1)->text(), QString::number(h.GetHighestLevel() * 16));
    dialog.reject();
}

TEST_F(ImageFiltersTest, StretchPreviewLeavesNoTraceWhenCancelled)
{
    for (int bpp : {24, 8, 12}) {
        SCOPED_TRACE(bpp);
        CImageDoc* doc = bpp == 12 ? DeepImage(*this, newImage()) : Image(24, 18, bpp);
        const std::vector<KitColorRef> before = Pixels(doc);
        // A copy of the whole record, because equal pixel colours alone would not show a changed
        // depth or a palette arranged differently.
        const KitBitmap record = CopyOf(doc);
        QString script;
        {
            CHistoStretchDialog dialog(*doc);
            // A failed assertion inside returns from the lambda alone, so the checks after the
            // block still run. The dialog is destroyed at the end of the block, so those checks
            // see the document as the dialog left it.
            script = Recorded([&] {
                ASSERT_EQ(dialog.Prepare(), 0);
                dialog.show();
                // While the dialog is open the document's own bitmap is an 8-bit preview, whatever
                // the image's depth, and dragging alters its palette. The palette is copied on the
                // next line to compare with after the drag.
                EXPECT_EQ(doc->GetBitmap()->Record()->bitsPerPixel, 8);
                const std::vector<KitRgbQuad> preview = doc->GetBitmap()->Record()->palette;
                // Drag New End from the right end to the middle of the top bar.
                CStretchSurface* s = dialog.Surface();
                const int y = CStretchSurface::TopBar().center().y();
                // At 500 pixels the step is 250, nearer to the new end than to the new start at 0,
                // so the press takes the end. The release at 256 pixels is step 128, which for 12
                // bits is 128 x 16 = 2048.
                QTest::mousePress(s, Qt::LeftButton, {}, QPoint(CStretchSurface::kBarLeft + 500, y));
                QTest::mouseMove(s, QPoint(CStretchSurface::kBarLeft + 256, y));
                QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(CStretchSurface::kBarLeft + 256, y));
                EXPECT_EQ(dialog.Values().newEnd, bpp == 12 ? 2048 : 128);
                EXPECT_NE(doc->GetBitmap()->Record()->palette, preview);
                EXPECT_FALSE(doc->IsModified());
                dialog.reject();
            });
        }
        EXPECT_FALSE(script.contains("StretchHistogram"));
        EXPECT_EQ(Pixels(doc), before);
        EXPECT_EQ(doc->GetBitmap()->Record()->bitsPerPixel, record.bitsPerPixel);
        EXPECT_EQ(doc->GetBitmap()->Record()->palette, record.palette);
        EXPECT_EQ(doc->GetBitmap()->Record()->data, record.data);
        EXPECT_FALSE(doc->CanUndo());
        EXPECT_FALSE(doc->IsModified());
        EXPECT_TRUE(prompter.shown.empty());
        CloseAll();
    }
}

TEST_F(ImageFiltersTest, StretchOkStretchesTheRestoredImage)
{
    CImageDoc* doc = Image(24, 18, 24);
    KitBitmap want = CopyOf(doc);
    CTeskBitmap wantBitmap;
    *wantBitmap.Record() = want;
    // Worked out from a copy made before the command, so the result matches just when the dialog
    // has put the real 24-bit pixels back before the stretch, not when the preview is stretched.
    ASSERT_EQ(BitmapStretchHistogram(wantBitmap, 0, 128, 0, 255), kit::Ok);
    // Runs in place of the dialog's modal loop. The cast relies on the command opening no dialog
    // but the stretch dialog.
    CImageDoc::Dialogs().modal = [](QDialog& d) {
        auto& dialog = static_cast<CHistoStretchDialog&>(d);
        dialog.Edit(1)->setText("128");
        // 2555 in New Start becomes 255 at a press on the dialog, then back to 0 by typing.
        dialog.Edit(2)->setText("2555");
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_EQ(dialog.Edit(2)->text(), "255");
        dialog.Edit(2)->setText("0");
        dialog.accept();
        return int(dialog.result());
    };
    const QString script = Recorded([&] { RunCommand(doc, kCmdImageIntensityHistogramStretch); });
    CImageDoc::Dialogs().modal = {};
    EXPECT_TRUE(script.contains(doc->GetAutomationName() + ".StretchHistogram(0, 128, 0, 255)")) << script.toStdString();
    EXPECT_EQ(Pixels(doc), PixelsOf(wantBitmap));
    EXPECT_TRUE(doc->CanUndo());
    ASSERT_EQ(doc->Undo(), 0);
    EXPECT_EQ(Pixels(doc), PixelsOfRecord(want));
}

TEST_F(ImageFiltersTest, WindowLevelIsOfferedForDeepGreyOnly)
{
    // The command needs grey and more than 8 bits together: 8-bit grey fails on its depth, and
    // 24-bit colour fails although it has more than 8 bits.
    struct Case {
        int bpp, order;
        bool enabled;
    } cases[] = {{8, kit::OrderGray, false}, {24, kit::OrderBgr, false}, {8, kit::OrderBgr, false},
                 {12, kit::OrderGray, true},  {16, kit::OrderGray, true}, {10, kit::OrderGray, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bits, order " << c.order);
        CImageDoc* doc = Image(6, 4, c.bpp, c.order);
        const CCmdTarget::Entry* e = doc->FindCommand(kCmdImageIntensityWindowLevel);
        ASSERT_TRUE(e && e->run && e->update);
        CCmdUI ui(kCmdImageIntensityWindowLevel);
        e->update(ui);
        EXPECT_EQ(ui.IsEnabled(), c.enabled);
        CloseAll();
    }
}

TEST_F(ImageFiltersTest, WindowLevelMapsTheImageUndoablyWithoutARecord)
{
    CImageDoc* doc = DeepImage(*this, newImage());
    const KitBitmap before = CopyOf(doc);
    const CImageDocDialogs saved = CImageDoc::Dialogs();
    int asked = 0;
    // Acts as a user who picks 800 to 2400: it checks what the document passes in, then lets the
    // kit fill the table the image is mapped through. The size is 2 to the power of 12, one entry
    // for each possible value.
    CImageDoc::Dialogs().windowLevel = [&](const KitBitmap*, KitRgbQuad* table, int size, int low, int high, int* first,
                                           int* count, KitColorRef* under, KitColorRef* over, int options) {
        ++asked;
        // The pattern has odd values and reaches 3863: every bit of 12 counts.
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, 11);
        EXPECT_EQ(size, 4096);
        EXPECT_EQ(*first, 0);
        EXPECT_EQ(*count, 4096);
        EXPECT_EQ(*under, KitRgb(255, 0, 0));
        EXPECT_EQ(*over, KitRgb(0, 0, 255));
        EXPECT_EQ(options, kit::WindowLevelPreview);
        KitWindowLevelChoice c;
        c.start = 800;
        c.end = 2400;
        return KitFillWindowLevelTable(table, size, low, c, *under, *over, first, count);
    };
    const QString script = Recorded([&] { RunCommand(doc, kCmdImageIntensityWindowLevel); });
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(script.contains(doc->GetAutomationName() + ".")) << script.toStdString();
    const KitBitmap* after = doc->GetBitmap()->Record();
    // The red and blue marks for values outside the window need colour, so the grey image becomes
    // a 24-bit one. KitGetPixel takes the row first: (0, 19) is column 19, with the value 19 x 200
    // = 3800.
    ASSERT_EQ(after->bitsPerPixel, 24);
    EXPECT_EQ(KitGetPixel(after, 0, 0), KitRgb(255, 0, 0));  // 0: below
    EXPECT_EQ(KitGetPixel(after, 0, 19), KitRgb(0, 0, 255)); // 3800: above
    EXPECT_EQ(KitGetPixel(after, 0, 4), KitRgb(0, 0, 0));    // 800: the window's bottom
    EXPECT_EQ(KitGetPixel(after, 0, 5), KitRgb(32, 32, 32)); // 1000: (200 x 255 + 800) / 1600
    EXPECT_EQ(KitGetPixel(after, 0, 12), KitRgb(255, 255, 255)); // 2400: its top
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->GetBitmap()->IsModified());
    EXPECT_TRUE(prompter.shown.empty());
    ASSERT_TRUE(doc->CanUndo());
    // Undo has to bring back the 12-bit data and the unmodified state together; the cancelled run
    // below starts from both.
    ASSERT_EQ(doc->Undo(), 0);
    EXPECT_TRUE(doc->GetBitmap()->IsDeepGray());
    EXPECT_EQ(doc->GetBitmap()->Record()->data, before.data);
    EXPECT_FALSE(doc->IsModified());

    // Cancelled: nothing happens at all.
    CImageDoc::Dialogs().windowLevel = [&](const KitBitmap*, KitRgbQuad*, int, int, int, int*, int*, KitColorRef*,
                                           KitColorRef*, int) { return int(kit::ErrDialogCancelled); };
    RunCommand(doc, kCmdImageIntensityWindowLevel);
    CImageDoc::Dialogs() = saved;
    EXPECT_EQ(doc->GetBitmap()->Record()->data, before.data);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(prompter.shown.empty());
}
