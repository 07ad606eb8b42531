// The whole-plane commands on real image windows: combining, the checks made before
// anything is recorded, clearing, burning in, single pixels, masking, showing and hiding,
// the View menu items, and the overlay filters with their checks and Esc.
#include "ImageViewFixture.h"

#include "core/MessageIds.h"
#include "framework/CommandIds.h"
#include "image/OverlayCommands.h"

#include "PlaneArt.h"

using namespace imageviewtest;
using planetest::Art;
using planetest::ArtOf;
using planetest::Show;

namespace {

// Lets the tests write and compare planes as text, with # for a set pixel. The helpers take plane
// indexes from 0, while the commands under test take overlay numbers from 1, so overlay 3 is read
// back as plane 2.
class OverlayCommandsTest : public ImageViewTest {
protected:
    // An image of the art's size with `art` in plane `plane` (0..4).
    CImageDoc* imageWith(int plane, const Art& art)
    {
        // The size comes from the first row, so the art needs at least one row, and all rows must
        // be equally long.
        CImageDoc* doc = patternImage(int(art[0].size()), int(art.size()));
        if (doc)
            draw(doc, plane, art);
        return doc;
    }
    static void draw(CImageDoc* doc, int plane, const Art& art)
    {
        CTeskOverlay* p = doc->GetOverlay(plane);
        ASSERT_TRUE(p);
        // Every pixel is written, clear ones too, so drawing replaces what the plane held. The art
        // must cover the whole plane, since its rows are indexed without a check.
        for (int y = 0; y < p->Height(); ++y)
            for (int x = 0; x < p->Width(); ++x)
                p->PutBit(x, y, art[std::size_t(y)][std::size_t(x)] == '#');
        p->OnModified();
    }
    static Art planeArt(CImageDoc* doc, int plane)
    {
        const CTeskOverlay* p = doc->PlaneAt(plane);
        // A missing plane gives empty art, which differs from an existing plane with no pixel set;
        // that one gives rows of dots.
        return p && p->Exists() ? ArtOf(*p) : Art{};
    }
    static bool exists(CImageDoc* doc, int plane) { return doc->PlaneAt(plane)->Exists(); }
    static CCmdUI query(CImageDoc* doc, int id)
    {
        // Works out the state of a menu item: the entry's own update decides if it has one, and an
        // entry that can merely run counts as enabled. Without an entry the item stays as
        // constructed.
        CCmdUI ui(id);
        const CCmdTarget::Entry* e = doc->FindCommand(id);
        if (e && e->update)
            e->update(ui);
        else if (e && e->run)
            ui.Enable();
        return ui;
    }
    QString script() const { return CRecorder::Instance().Script(); }
};

// The two patterns overlap in part, so AND, OR and XOR all give different results. In the first
// row both have columns 0 and 4 set, kA alone has column 1 and kB alone has column 2.
const Art kA = {"##..#.", "#....."};
const Art kB = {"#.#.#.", ".#...."};

} // namespace

TEST_F(OverlayCommandsTest, CombinationsPutSourceTwoOperatorSourceOneInTheDestination)
{
    // The destination is stored as a plane index, one less than the overlay number in the call
    // beside it.
    struct Case {
        const char* name;
        std::function<int(CImageDoc&)> run;
        int destination;
        Art want;
    } cases[] = {
        {"AND", [](CImageDoc& d) { return AndOverlays(d, 1, 2, 3); }, 2, {"#...#.", "......"}},
        {"OR", [](CImageDoc& d) { return OrOverlays(d, 1, 2, 4); }, 3, {"###.#.", "##...."}},
        {"XOR", [](CImageDoc& d) { return XOrOverlays(d, 1, 2, 5); }, 4, {".##...", "##...."}},
        {"NOT into another plane", [](CImageDoc& d) { return NotOverlay(d, 1, 2); }, 1, {"..##.#", ".#####"}},
        {"NOT in place", [](CImageDoc& d) { return NotOverlay(d, 1, 1); }, 0, {"..##.#", ".#####"}},
        {"Copy", [](CImageDoc& d) { return CopyOverlay(d, 1, 3); }, 2, kA},
        {"AND of a plane with itself copies it", [](CImageDoc& d) { return AndOverlays(d, 1, 1, 4); }, 3, kA},
        {"the kit's code for OR", [](CImageDoc& d) { return CombineOverlays(d, 1, 2, 5, 0x100); }, 4, {"###.#.", "##...."}},
    };
    for (const Case& c : cases) {
        CImageDoc* doc = imageWith(0, kA);
        draw(doc, 1, kB);
        CTeskOverlay* destination = doc->GetOverlay(c.destination);
        // An unusual colour and a hidden state are set beforehand, so the checks below can tell
        // that the command puts the default colour back and shows the plane.
        destination->SetColor(KitRgb(1, 2, 3));
        destination->Hide();
        EXPECT_EQ(c.run(*doc), 0) << c.name;
        EXPECT_EQ(planeArt(doc, c.destination), c.want) << c.name << Show(planeArt(doc, c.destination));
        EXPECT_TRUE(destination->IsShown()) << c.name;
        EXPECT_EQ(destination->GetColor(), CTeskOverlay::DefaultColor(c.destination)) << c.name;
        // The six pixels of a row fill one byte: the last two bits are no pixels and stay clear.
        EXPECT_EQ(destination->PackedRow(1)[0] & 0x03, 0) << c.name;
        EXPECT_TRUE(doc->CanUndo());
        doc->Undo();
        // For NOT in place the source is also the destination, so this shows that undo brings back
        // the overwritten plane.
        EXPECT_EQ(planeArt(doc, 0), kA) << c.name;
        CloseAll();
    }
}

TEST_F(OverlayCommandsTest, RefusedNumbersAndMissingPlanesAreNeverRecorded)
{
    // Just overlay 1 exists here. The cases that report a missing plane depend on that, so drawing
    // another plane would change what they test.
    CImageDoc* doc = imageWith(0, kA);
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    struct Case {
        const char* name;
        std::function<int()> run;
        int result;
        const char* text;
    } cases[] = {
        {"a source out of range", [&] { return AndOverlays(*doc, 1, 6, 2); }, kMsgValueOutOfRange, "'6'"},
        {"a missing second source", [&] { return OrOverlays(*doc, 1, 3, 2); }, kMsgOverlayMissing, "Overlay 3 does not exist."},
        {"a destination out of range", [&] { return NotOverlay(*doc, 1, 0); }, kMsgValueOutOfRange, "'0'"},
        {"a missing plane to show", [&] { return ViewOverlay(*doc, 3); }, kMsgOverlayMissing, "Overlay 3 does not exist."},
        {"a missing plane to burn in", [&] { return AddOverlayToImage(*doc, 4); }, kMsgOverlayMissing, "Overlay 4"},
        {"a missing plane to mask with", [&] { return Mask(*doc, 2); }, kMsgOverlayMissing, "Overlay 2"},
        {"a filter kind out of range", [&] { return FilterOverlay(*doc, 12, 1, 2, 1, 2); }, kMsgValueOutOfRange, "Filter Kind"},
        {"an edge speed out of range for the normal erosion", [&] { return FilterOverlay(*doc, 0, 1, 2, 1, 6); },
         kMsgValueOutOfRange, "Edge Speed"},
        {"iterations out of range", [&] { return FilterOverlay(*doc, 2, 1, 2, 1001, 2); }, kMsgValueOutOfRange, "Iterations"},
        {"a missing filter source", [&] { return FilterOverlay(*doc, 2, 5, 2, 1, 2); }, kMsgOverlayMissing, "Overlay 5"},
    };
    for (const Case& c : cases) {
        prompter.shown.clear();
        EXPECT_EQ(c.run(), c.result) << c.name;
        ASSERT_EQ(prompter.shown.size(), 1u) << c.name;
        EXPECT_TRUE(prompter.shown[0].text.contains(c.text)) << c.name << ": " << prompter.shown[0].text.toStdString();
    }
    // This has to come before the accepted filter below, which changes a plane.
    EXPECT_FALSE(doc->CanUndo());
    // Other kinds take no edge speed.
    EXPECT_EQ(FilterOverlay(*doc, 2, 1, 2, 1, 6), 0);
    const QString recorded = script();
    EXPECT_TRUE(recorded.contains("FilterOverlay(2, 1, 2, 1, 6)")) << recorded.toStdString();
    // Each fragment belongs to a refused call alone, so the accepted FilterOverlay(2, 1, 2, 1, 6)
    // matches none of them.
    for (const char* refused : {"AndOverlays", "OrOverlays", "NotOverlay", "ViewOverlay", "AddOverlayToImage", "Mask(",
                                "FilterOverlay(12", "FilterOverlay(0", "1001", "FilterOverlay(2, 5"})
        EXPECT_FALSE(recorded.contains(refused)) << refused;
}

TEST_F(OverlayCommandsTest, ACodeTheKitDoesNotKnowChangesNothing)
{
    CImageDoc* doc = imageWith(0, kA);
    draw(doc, 1, kB);
    // The unknown code is found out only when the planes are combined, so the failure must also
    // leave no new destination plane, no undo step and no busy state.
    EXPECT_NE(CombineOverlays(*doc, 1, 2, 3, 0x7000), 0);
    EXPECT_FALSE(exists(doc, 2));
    EXPECT_FALSE(doc->CanUndo());
    EXPECT_FALSE(doc->IsBusy());
}

TEST_F(OverlayCommandsTest, ClearAllOverlaysClearsTheSelectionOfEveryPlane)
{
    const Art full(6, std::string(8, '#'));
    CImageDoc* doc = imageWith(0, full);
    draw(doc, 2, full);
    // Sorted, the corners span columns 2 to 5 and rows 1 to 4, both ends included, which is the
    // four by four hole in the expected art.
    viewOf(doc)->Selection().SetRect(5, 4, 2, 1); // corners in either order
    EXPECT_EQ(ClearAllOverlays(*doc), 0);
    const Art cleared = {"########", "##....##", "##....##", "##....##", "##....##", "########"};
    EXPECT_EQ(planeArt(doc, 0), cleared) << Show(planeArt(doc, 0));
    EXPECT_EQ(planeArt(doc, 2), cleared);
    // Clearing must not bring a plane into being that was not there before.
    EXPECT_FALSE(exists(doc, 1));
    doc->Undo();
    EXPECT_EQ(planeArt(doc, 0), full);
    EXPECT_EQ(planeArt(doc, 2), full);
    // Without a selection every plane goes.
    EXPECT_EQ(ClearAllOverlays(*doc), 0);
    EXPECT_FALSE(exists(doc, 0));
    EXPECT_FALSE(exists(doc, 2));
    doc->Undo();
    EXPECT_EQ(planeArt(doc, 2), full);
}

TEST_F(OverlayCommandsTest, BurningAPlaneInColoursTheImageAndFreesThePlane)
{
    CImageDoc* doc = imageWith(1, kA);
    EXPECT_EQ(AddOverlayToImage(*doc, 2), 0);
    EXPECT_FALSE(exists(doc, 1));
    // The menu item follows the plane: it is disabled once the plane is freed and enabled again
    // when undo restores it.
    EXPECT_FALSE(query(doc, kCmdViewOverlay2).IsEnabled());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) {
            const KitColorRef want = kA[std::size_t(y)][std::size_t(x)] == '#' ? KitRgb(0, 255, 0) : PatternColor(x, y);
            // KitGetPixel takes the row before the column, the reverse of the x, y order used by
            // PatternColor.
            EXPECT_EQ(KitGetPixel(doc->GetBitmap()->Record(), y, x), want) << x << "," << y;
        }
    doc->Undo();
    EXPECT_EQ(planeArt(doc, 1), kA);
    EXPECT_EQ(KitGetPixel(doc->GetBitmap()->Record(), 0, 0), PatternColor(0, 0));
    EXPECT_TRUE(query(doc, kCmdViewOverlay2).IsEnabled());
}

TEST_F(OverlayCommandsTest, BurningAllPlanesInFreesEveryOne)
{
    CImageDoc* doc = imageWith(0, {"#.....", "......"});
    draw(doc, 3, {".....#", "......"});
    EXPECT_EQ(AddAllOverlaysToImage(*doc), 0);
    // Each plane is burnt in with its own colour, red for overlay 1 and yellow for overlay 4.
    EXPECT_EQ(KitGetPixel(doc->GetBitmap()->Record(), 0, 0), KitRgb(255, 0, 0));
    EXPECT_EQ(KitGetPixel(doc->GetBitmap()->Record(), 0, 5), KitRgb(255, 255, 0));
    EXPECT_EQ(doc->CountExistingPlanes(), 0);
    // A single undo brings back both planes, so the command counts as one step.
    doc->Undo();
    EXPECT_EQ(doc->CountExistingPlanes(), 2);
}

TEST_F(OverlayCommandsTest, SinglePixels)
{
    CImageDoc* doc = patternImage(8, 6);
    // Reading gives 0 or 1 for a pixel and -1 for any of the failures tried here: a point outside,
    // a missing overlay and a number out of range.
    EXPECT_EQ(GetOverlayPixel(*doc, -1, 0, 1), -1);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("The point you have selected is outside of the image."));
    EXPECT_EQ(GetOverlayPixel(*doc, 1, 1, 4), -1);
    EXPECT_TRUE(prompter.shown.back().text.startsWith("Overlay 4 does not exist."));
    EXPECT_EQ(GetOverlayPixel(*doc, 1, 1, 9), -1);
    // Column 8 is one past the edge of an image 8 wide. The point is refused before the plane is
    // made, whereas the valid write after it creates overlay 4.
    EXPECT_EQ(SetOverlayPixel(*doc, 8, 0, 4, true), kMsgOutsideImage);
    EXPECT_FALSE(exists(doc, 3));
    EXPECT_EQ(SetOverlayPixel(*doc, 3, 2, 4, true), 0);
    EXPECT_TRUE(exists(doc, 3));
    EXPECT_EQ(GetOverlayPixel(*doc, 3, 2, 4), 1);
    EXPECT_EQ(GetOverlayPixel(*doc, 2, 2, 4), 0);
    EXPECT_EQ(SetOverlayPixel(*doc, 3, 2, 4, false), 0);
    EXPECT_EQ(GetOverlayPixel(*doc, 3, 2, 4), 0);
    // Undo takes back just the last write, the one that cleared the pixel, so it reads as set
    // again.
    doc->Undo();
    EXPECT_EQ(GetOverlayPixel(*doc, 3, 2, 4), 1);
}

TEST_F(OverlayCommandsTest, MaskingPaintsTheBackgroundWhereThePlaneIsClear)
{
    CImageDoc* doc = imageWith(0, kA);
    EXPECT_EQ(Mask(*doc, 1), 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) {
            // Pixels under set bits keep the image's colour and the rest become the background,
            // the opposite of burning in, where the set bits are painted.
            const KitColorRef want = kA[std::size_t(y)][std::size_t(x)] == '#' ? PatternColor(x, y) : KitRgb(10, 20, 30);
            EXPECT_EQ(KitGetPixel(doc->GetBitmap()->Record(), y, x), want) << x << "," << y;
        }
    // The mask is hidden afterwards, so the plane's own colour does not cover the pixels that were
    // kept.
    EXPECT_FALSE(doc->PlaneAt(0)->IsShown());
}

TEST_F(OverlayCommandsTest, ShowingAndHidingRepaintsWithoutAskingToSave)
{
    CImageDoc* doc = imageWith(0, kA);
    CImageView* view = viewOf(doc);
    setClientSize(view, 50, 50);
    // The image and the plane each have a modified flag, and drawing the art has touched the
    // plane, so both are cleared before the starting state is checked.
    doc->SetModifiedFlag(false);
    doc->PlaneAt(0)->SetModified(false);
    ASSERT_FALSE(doc->IsModified());
    EXPECT_TRUE(query(doc, kCmdViewOverlay1).IsChecked());
    EXPECT_FALSE(query(doc, kCmdViewOverlay2).IsEnabled());
    // The same command hides and shows in turn. Rendering the view after each run proves that the
    // picture changes, and not just the flag.
    doc->FindCommand(kCmdViewOverlay1)->run();
    EXPECT_FALSE(doc->PlaneAt(0)->IsShown());
    EXPECT_FALSE(query(doc, kCmdViewOverlay1).IsChecked());
    EXPECT_EQ(render(view).pixel(0, 0), rgbOf(PatternColor(0, 0)));
    doc->FindCommand(kCmdViewOverlay1)->run();
    EXPECT_EQ(render(view).pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(HideAllOverlays(*doc), 0);
    EXPECT_FALSE(doc->PlaneAt(0)->IsShown());
    EXPECT_EQ(ShowAllOverlays(*doc), 0);
    EXPECT_TRUE(doc->PlaneAt(0)->IsShown());
    EXPECT_FALSE(doc->PlaneAt(1)->IsShown()) << "a plane that does not exist stays as it was";
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(OverlayCommandsTest, AFilterGoesIntoTheDestinationInItsDefaultColour)
{
    const Art in = {"......", ".####.", ".####.", ".####.", "......"};
    CImageDoc* doc = imageWith(0, in);
    EXPECT_EQ(FilterOverlay(*doc, 9, 1, 3, 1, 2), 0);
    // This filter keeps the rim of a shape: of the block four wide and three high, just the two
    // pixels with set neighbours on all sides are cleared.
    EXPECT_EQ(planeArt(doc, 2), (Art{"......", ".####.", ".#..#.", ".####.", "......"}));
    EXPECT_TRUE(doc->PlaneAt(2)->IsShown());
    EXPECT_EQ(doc->PlaneAt(2)->GetColor(), CTeskOverlay::DefaultColor(2));
    EXPECT_EQ(planeArt(doc, 0), in);
    doc->Undo();
    // The destination did not exist before, so undo removes the plane altogether instead of
    // leaving it blank.
    EXPECT_FALSE(exists(doc, 2));
}

TEST_F(OverlayCommandsTest, EscStopsAFilterAndLeavesTheDestination)
{
    // A large plane and 200 iterations make the filter long enough to have work left when it
    // notices the key.
    CImageDoc* doc = patternImage(1500, 1500);
    CTeskOverlay* source = doc->GetOverlay(0);
    for (int y = 0; y < 1500; y += 3)
        source->PutSpan(y, 0, 1499, true);
    source->OnModified();
    draw(doc, 1, Art(1500, std::string(1500, '.')));
    // One set pixel marks the destination, so an unchanged plane can be told from one that was
    // cleared or partly overwritten.
    doc->PlaneAt(1)->PutBit(7, 7, true);
    const Art before = planeArt(doc, 1);
    pressEsc();
    EXPECT_EQ(FilterOverlay(*doc, 5, 1, 2, 200, 2), kMsgCancelled);
    EXPECT_EQ(planeArt(doc, 1), before);
    EXPECT_FALSE(doc->IsBusy());
}
