// The editing object: each tool makes its object, the selection moves and resizes, keys,
// texts, the menu's work and the one-level undo; it tells its window what changed.
#include "AnnTestUtil.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <limits>

using namespace anntest;

namespace {

// Drives the annotation editor through its public calls, much as a window would, and checks what
// lands in the container. The fixture attaches an editor to a 200 by 100 container, gives it a
// host whose callbacks write into the fixture's members, and only then makes it active. A test
// picks a tool or selects objects, sends presses, moves, releases and keys, and compares the
// objects, the selection and the recorded events. The recorded members keep their values between
// steps, so a test clears them before the step it wants to see alone. The last test needs no
// editor and works on bare objects.
class AnnEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The drawing coordinates in the tests count on this size: a band to (199, 99) reaches the
        // last pixel, and pasted objects are judged against 200 by 100.
        container = KitAnnCreateContainer(200, 100);
        editor = KitAnnCreateObject(kit::AnnAutomation);
        ASSERT_EQ(KitAnnSetAutomationContainer(editor.get(), container.get()), kit::Ok);
        KitAnnHost host;
        host.notify = [this](int e) { events.push_back(e); };
        // The host opens no text field. It notes which object is to be edited, and the test plays
        // the user by calling KitAnnEndTextEdit itself.
        host.editText = [this](KitAnnObject* o, bool fresh) {
            editing = o;
            editingFresh = fresh;
        };
        host.editProps = [this](KitAnnProps& p, int type) {
            propsType = type;
            // Without an answer set the dialog counts as cancelled, so a test that wants its
            // values taken must fill answerProps first.
            if (!answerProps)
                return int(kit::ErrDialogCancelled);
            answerProps(p);
            return int(kit::Ok);
        };
        // A fixed colour, so the test of the highlight's colour item can recognise it in the
        // object.
        host.chooseColor = [](int* c) {
            *c = int(KitRgb(1, 2, 3));
            return int(kit::Ok);
        };
        ASSERT_EQ(KitAnnSetHost(editor.get(), host), kit::Ok);
        // Without this the editor takes no mouse or key input, as AnInactiveEditorTakesNoInput
        // shows.
        KitAnnSetActive(editor.get(), 1);
    }
    // At scale 1 a window point is the image point.
    void press(int x, int y, int flags = 0) { KitAnnMouseDown(editor.get(), {x, y}, {x, y}, flags); }
    // The last argument tells a move with the button held from a plain hover, which passes false.
    void drag(int x, int y) { KitAnnMouseMove(editor.get(), {x, y}, {x, y}, 0, true); }
    void hover(int x, int y) { KitAnnMouseMove(editor.get(), {x, y}, {x, y}, 0, false); }
    void release(int x, int y) { KitAnnMouseUp(editor.get(), {x, y}, {x, y}, 0); }
    // The stop halfway matters for freehand: from (10, 20) to (50, 60) it adds (30, 40), the
    // middle one of the three points expected there.
    void stroke(QPoint from, QPoint to)
    {
        press(from.x(), from.y());
        drag((from.x() + to.x()) / 2, (from.y() + to.y()) / 2);
        drag(to.x(), to.y());
        release(to.x(), to.y());
    }
    void click(int x, int y, int flags = 0)
    {
        press(x, y, flags);
        release(x, y);
    }
    void key(int k, int modifiers = 0) { KitAnnKeyDown(editor.get(), k, modifiers); }
    std::vector<KitAnnObject*> all() { return objects(container.get()); }
    // Walks the container, so the result is in container order and not in the order of clicking.
    // Expected lists must be written the same way.
    std::vector<KitAnnObject*> selected()
    {
        std::vector<KitAnnObject*> v;
        for (KitAnnObject* o : all())
            if (KitAnnGetSelected(o) == 1)
                v.push_back(o);
        return v;
    }

    // Members are destroyed in reverse order, so the editor goes before the container it is
    // attached to.
    KitAnnPtr container, editor;
    std::vector<int> events;
    KitAnnObject* editing = nullptr;
    bool editingFresh = false;
    int propsType = 0;
    std::function<void(KitAnnProps&)> answerProps;
};

} // namespace

// Runs the same stroke with each tool in the table and expects one object with its type's default
// properties, selected at once.
TEST_F(AnnEditorTest, EachDrawingToolMakesItsObjectFromTheMouse)
{
    struct Case {
        int tool;
        int type;
        std::vector<QPointF> points; // empty: a box
        QRectF rect;
    };
    // Two opposite corners give the rectangle. For the line, arrow and freehand it is the box
    // around their points, for the others the object's own box.
    const Case cases[] = {
        {kit::AnnToolLine, kit::AnnLine, {{10, 20}, {50, 60}}, QRectF(QPointF(10, 20), QPointF(50, 60))},
        {kit::AnnToolArrow, kit::AnnArrow, {{10, 20}, {50, 60}}, QRectF(QPointF(10, 20), QPointF(50, 60))},
        {kit::AnnToolRectangle, kit::AnnRectangle, {}, QRectF(QPointF(10, 20), QPointF(50, 60))},
        {kit::AnnToolEllipse, kit::AnnEllipse, {}, QRectF(QPointF(10, 20), QPointF(50, 60))},
        {kit::AnnToolHighlight, kit::AnnHighlight, {}, QRectF(QPointF(10, 20), QPointF(50, 60))},
        {kit::AnnToolFreehand, kit::AnnFreehand, {{10, 20}, {30, 40}, {50, 60}}, QRectF(QPointF(10, 20), QPointF(50, 60))},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tool);
        // Emptied in each round, so the object of the tool before does not count as one made by
        // this tool.
        KitAnnDestroy(container.get(), kit::AnnDestroyAll);
        events.clear();
        ASSERT_EQ(KitAnnSetTool(editor.get(), k.tool), kit::Ok);
        stroke({10, 20}, {50, 60});
        const std::vector<KitAnnObject*> made = all();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(KitAnnGetType(made[0]), k.type);
        EXPECT_EQ(rectOf(made[0]), k.rect);
        EXPECT_EQ(pointsOf(made[0]), k.points);
        EXPECT_EQ(propsOf(made[0]), KitAnnDefaultProps(k.type));
        EXPECT_EQ(selected(), made);
        // One event for the whole stroke: neither choosing the tool nor the moves in between may
        // add another.
        EXPECT_EQ(events, std::vector<int>{kit::AnnEventCreated});
        // A click without a drag makes nothing.
        click(100, 50);
        EXPECT_EQ(all().size(), 1u);
    }
}

// Corners are set by single presses here, and the object enters the container when the line is
// ended, not corner by corner.
TEST_F(AnnEditorTest, PolylinesAndPolygonsAreClickedCornerByCorner)
{
    KitAnnSetTool(editor.get(), kit::AnnToolPolyline);
    click(10, 10);
    // A hover between clicks must not become a corner: (40, 15) is missing from the points
    // expected below.
    hover(40, 15);
    click(40, 10);
    click(40, 40);
    // The double-click's second press ends the line at the corner it repeats.
    press(40, 40, kit::AnnMouseDouble);
    ASSERT_EQ(all().size(), 1u);
    // Four presses give three points, because the double press on (40, 40) repeats a corner that
    // is already there.
    EXPECT_EQ(pointsOf(all()[0]), (std::vector<QPointF>{{10, 10}, {40, 10}, {40, 40}}));

    KitAnnSetTool(editor.get(), kit::AnnToolPolygon);
    click(100, 10);
    click(150, 10);
    click(150, 60);
    click(120, 60);
    key(Qt::Key_Backspace); // the last corner goes
    // The click is one pixel off the first corner in both directions, so closing works within a
    // tolerance. It adds no corner of its own.
    click(101, 11);         // a click on the first corner closes it
    ASSERT_EQ(all().size(), 2u);
    EXPECT_EQ(KitAnnGetType(all()[1]), kit::AnnPolygon);
    EXPECT_EQ(pointsOf(all()[1]), (std::vector<QPointF>{{100, 10}, {150, 10}, {150, 60}}));

    // Enter ends one; Esc drops one; too few corners make nothing.
    click(10, 80);
    // The polygon tool is still chosen, so these three corners end as a second polygon, the third
    // object in all.
    click(60, 80);
    click(60, 95);
    key(Qt::Key_Return);
    EXPECT_EQ(all().size(), 3u);
    click(10, 80);
    click(60, 80);
    key(Qt::Key_Escape);
    // Had Esc left the two dropped corners behind, these clicks would join them and Enter would
    // make a fourth object. Two presses one pixel apart are too few by themselves.
    click(10, 90);
    click(11, 90);
    key(Qt::Key_Return);
    EXPECT_EQ(all().size(), 3u);
}

// Follows one text through its life: opened, ended empty, typed, opened again, changed and undone.
TEST_F(AnnEditorTest, TextToolsMakeTheirObjectOnlyWhenTextIsTyped)
{
    for (const int tool : {kit::AnnToolText, kit::AnnToolNote}) {
        SCOPED_TRACE(tool);
        KitAnnDestroy(container.get(), kit::AnnDestroyAll);
        events.clear();
        KitAnnSetTool(editor.get(), tool);
        stroke({20, 20}, {90, 50});
        ASSERT_TRUE(editing);
        EXPECT_TRUE(editingFresh);
        // The host already holds a pointer to the object, but the container must not show it
        // before a text has been typed.
        EXPECT_TRUE(all().empty());
        EXPECT_EQ(KitAnnEndTextEdit(editor.get(), QString(), false), kit::Ok);
        EXPECT_TRUE(all().empty()) << "an empty text makes nothing";

        // A click makes a box of its own size, kept when text is typed.
        click(30, 30);
        ASSERT_TRUE(editing);
        EXPECT_EQ(KitAnnEndTextEdit(editor.get(), QStringLiteral("two\nlines"), false), kit::Ok);
        ASSERT_EQ(all().size(), 1u);
        EXPECT_EQ(KitAnnGetType(all()[0]), tool == kit::AnnToolText ? kit::AnnText : kit::AnnNote);
        EXPECT_EQ(propsOf(all()[0]).text, QStringLiteral("two\nlines"));
        EXPECT_EQ(rectOf(all()[0]).topLeft(), QPointF(30, 30));
        // The click gives no size, so the width comes from the tool: the box starts at the clicked
        // point and is more than 100 wide.
        EXPECT_GT(rectOf(all()[0]).width(), 100);

        // A press on it edits it again; a changed text is an edit of its own.
        editing = nullptr;
        events.clear();
        // The text tool is still on, yet a press inside an existing text box opens that box and
        // makes no second one.
        click(35, 35);
        ASSERT_EQ(editing, all()[0]);
        EXPECT_FALSE(editingFresh);
        KitAnnEndTextEdit(editor.get(), QStringLiteral("changed"), false);
        EXPECT_EQ(propsOf(all()[0]).text, QStringLiteral("changed"));
        // Opening reports the first event and ending with a changed text the second. Any further
        // event would fail here.
        EXPECT_EQ(events, (std::vector<int>{kit::AnnEventEditing, kit::AnnEventText}));
        // Takes back the text change and not the creation before it: the object stays and has its
        // former text.
        EXPECT_EQ(KitAnnUndo(editor.get()), kit::Ok);
        EXPECT_EQ(propsOf(all()[0]).text, QStringLiteral("two\nlines"));
    }
}

TEST_F(AnnEditorTest, TheSelectToolSelectsMovesAndResizes)
{
    // Has no fill by default, which is why a click inside it finds nothing. The highlight and note
    // used in other tests are picked by their inside.
    KitAnnObject* r = box(container.get(), kit::AnnRectangle, 20, 20, 60, 50);
    KitAnnObject* l = line(container.get(), kit::AnnLine, {{100, 10}, {150, 60}});
    KitAnnSetTool(editor.get(), kit::AnnToolSelect);

    // Pressing the outline of an open rectangle picks it; its inside picks nothing.
    click(40, 40);
    EXPECT_TRUE(selected().empty());
    click(20, 35);
    EXPECT_EQ(selected(), std::vector<KitAnnObject*>{r});
    // (125, 35) is halfway along the line from (100, 10) to (150, 60). Shift adds it to the
    // selection where a plain click would replace the rectangle.
    click(125, 35, kit::AnnMouseShift);
    EXPECT_EQ(selected(), (std::vector<KitAnnObject*>{r, l}));

    // Both move together by whole pixels.
    events.clear();
    // The press is on an object that is already selected, so both stay selected and take the same
    // step of (5, 10): the rectangle's corner goes from (20, 20) to (25, 30).
    stroke({20, 35}, {25, 45});
    EXPECT_EQ(rectOf(r), QRectF(QPointF(25, 30), QPointF(65, 60)));
    EXPECT_EQ(pointsOf(l), (std::vector<QPointF>{{105, 20}, {155, 70}}));
    // The drag sends several moves but reports one change.
    EXPECT_EQ(events, std::vector<int>{kit::AnnEventChanged});

    // One selected shows handles: the bottom-right corner resizes.
    click(25, 45);
    // Both were selected before. A plain click without a drag narrows the selection to the object
    // hit, whose left edge is at x 25 by now.
    EXPECT_EQ(selected(), std::vector<KitAnnObject*>{r});
    // The press must meet the corner where the move left it, (65, 60). The opposite corner (25,
    // 30) stays fixed.
    stroke({65, 60}, {80, 70});
    EXPECT_EQ(rectOf(r), QRectF(QPointF(25, 30), QPointF(80, 70)));
    // A line's handles are its ends.
    click(130, 45);
    // Moves the end point and leaves the start at (105, 20).
    stroke({155, 70}, {190, 90});
    EXPECT_EQ(pointsOf(l), (std::vector<QPointF>{{105, 20}, {190, 90}}));

    // A band around both selects both; an empty press drops the selection.
    stroke({0, 0}, {199, 99});
    EXPECT_EQ(selected().size(), 2u);
    click(5, 95);
    EXPECT_TRUE(selected().empty());
}

// Covers the arrow keys, Esc and Delete, and that the undo reaches back a single step.
TEST_F(AnnEditorTest, KeysDeleteNudgeAndDeselect)
{
    KitAnnObject* r = box(container.get(), kit::AnnHighlight, 20, 20, 60, 50);
    // Never selected, so it must outlive the Delete below.
    box(container.get(), kit::AnnNote, 100, 20, 150, 50);
    KitAnnSetTool(editor.get(), kit::AnnToolSelect);
    click(30, 30);
    key(Qt::Key_Right);
    // With Shift an arrow key moves by ten pixels instead of one, so the top goes from 20 to 30
    // while the left went from 20 to 21.
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(rectOf(r), QRectF(QPointF(21, 30), QPointF(61, 60)));
    key(Qt::Key_Escape);
    EXPECT_TRUE(selected().empty());
    // A return of 0 says the key was not used, which lets a window pass it on.
    EXPECT_EQ(KitAnnKeyDown(editor.get(), Qt::Key_Delete, 0), 0) << "nothing to delete";
    click(30, 40);
    events.clear();
    key(Qt::Key_Delete);
    EXPECT_EQ(all().size(), 1u);
    EXPECT_EQ(events, std::vector<int>{kit::AnnEventDeleted});
    // The undo brings back what was there before the last edit, once.
    EXPECT_EQ(KitAnnUndo(editor.get()), kit::Ok);
    EXPECT_EQ(all().size(), 2u);
    // The one level is used up by the first undo, and the nudges made before the Delete cannot be
    // reached any more.
    EXPECT_EQ(KitAnnUndo(editor.get()), kit::ErrBadParameter);
}

TEST_F(AnnEditorTest, AHiddenLayerShowsNoHandles)
{
    box(container.get(), kit::AnnRectangle, 20, 20, 60, 50);
    KitAnnSetSelected(container.get(), 1, kit::AnnSelectAllObjects);
    // Paints the marks alone on plain grey and counts the pixels that differ. Both colours
    // compared are opaque: a Format_RGB32 pixel reads with alpha 255, as QColor::rgb() gives it.
    const auto marks = [this] {
        QImage img(200, 100, QImage::Format_RGB32);
        img.fill(Qt::gray);
        QPainter p(&img);
        KitAnnPaintMarks(editor.get(), &p);
        p.end();
        int changed = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                changed += img.pixel(x, y) != QColor(Qt::gray).rgb();
        return changed;
    };
    EXPECT_GT(marks(), 0);
    // Hides the container and leaves the object selected, so visibility decides here and not the
    // selection.
    KitAnnSetVisible(container.get(), 0);
    EXPECT_EQ(marks(), 0);
}

TEST_F(AnnEditorTest, EscapeDuringADragPutsEverythingBack)
{
    KitAnnObject* r = box(container.get(), kit::AnnNote, 20, 20, 60, 50);
    KitAnnSetTool(editor.get(), kit::AnnToolSelect);
    press(30, 30);
    drag(90, 70);
    // The object follows the mouse during the drag, so Esc has something to put back.
    EXPECT_NE(rectOf(r), QRectF(QPointF(20, 20), QPointF(60, 50)));
    key(Qt::Key_Escape);
    // The button still comes up after Esc. This late release must not finish the dropped move.
    release(90, 70);
    EXPECT_EQ(rectOf(r), QRectF(QPointF(20, 20), QPointF(60, 50)));
    // A dropped drag must not take up the undo level either.
    EXPECT_EQ(KitAnnCanUndo(editor.get()), 0);
}

TEST_F(AnnEditorTest, AnInactiveEditorTakesNoInput)
{
    // With this tool an active editor would make a rectangle from the mouse calls below.
    KitAnnSetTool(editor.get(), kit::AnnToolRectangle);
    KitAnnSetActive(editor.get(), 0);
    EXPECT_EQ(KitAnnMouseDown(editor.get(), {10, 10}, {10, 10}, 0), 0);
    KitAnnMouseMove(editor.get(), {50, 50}, {50, 50}, 0, true);
    KitAnnMouseUp(editor.get(), {50, 50}, {50, 50}, 0);
    EXPECT_TRUE(all().empty());
    EXPECT_EQ(KitAnnKeyDown(editor.get(), Qt::Key_Delete, 0), 0);
}

// Runs menu items on one rectangle and one highlight, which share the line group but not the fill
// switch.
TEST_F(AnnEditorTest, TheMenuCutsCopiesPastesAndSetsProperties)
{
    KitAnnObject* r = box(container.get(), kit::AnnRectangle, 20, 20, 60, 50);
    KitAnnObject* h = box(container.get(), kit::AnnHighlight, 100, 20, 150, 50);
    KitAnnSetTool(editor.get(), kit::AnnToolSelect);
    KitAnnSetSelected(r, 1, 0);
    EXPECT_EQ(KitAnnRunMenuItem(editor.get(), kit::AnnMenuCopy), kit::Ok);
    EXPECT_EQ(KitAnnRunMenuItem(editor.get(), kit::AnnMenuPaste), kit::Ok);
    ASSERT_EQ(all().size(), 3u);
    EXPECT_EQ(selected(), std::vector<KitAnnObject*>{all()[2]}) << "what arrives is selected";
    // The copy stays exactly over its source, because that place lies inside the image.
    EXPECT_EQ(rectOf(all()[2]), rectOf(r));
    // Cuts the pasted copy, which is the selected one, so the two first objects are left.
    EXPECT_EQ(KitAnnRunMenuItem(editor.get(), kit::AnnMenuCut), kit::Ok);
    EXPECT_EQ(all().size(), 2u);

    // Properties: the dialog answers, the selection takes the shown groups.
    KitAnnSetSelected(container.get(), 0, kit::AnnSelectAllObjects);
    KitAnnSetSelected(r, 1, 0);
    KitAnnSetSelected(h, 1, 0);
    answerProps = [](KitAnnProps& p) {
        p.common1 = 77;
        p.common2 = 5;
        p.shape2 = 1;
        p.shape1 = 99;
    };
    events.clear();
    EXPECT_EQ(KitAnnRunMenuItem(editor.get(), kit::AnnMenuProperties), kit::Ok);
    // With both selected, the dialog is asked for the rectangle's type, the first of the two in
    // the container.
    EXPECT_EQ(propsType, kit::AnnRectangle);
    EXPECT_EQ(propsOf(r).common2, 5);
    EXPECT_EQ(propsOf(r).shape2, 1);
    EXPECT_EQ(propsOf(h).common2, 5) << "the line group is shared";
    EXPECT_EQ(propsOf(h).shape2, 0) << "a highlight has no fill switch";
    EXPECT_EQ(propsOf(h).shape1, KitAnnDefaultProps(kit::AnnHighlight).shape1);
    // One event, though two objects took new values.
    EXPECT_EQ(events, std::vector<int>{kit::AnnEventProperties});
    // The highlight's colour item changes only highlights.
    EXPECT_EQ(KitAnnRunMenuItem(editor.get(), kit::AnnMenuHighlightColor), kit::Ok);
    EXPECT_EQ(propsOf(h).shape1, int(KitRgb(1, 2, 3)));
    // The rectangle is selected as well and keeps the 99 from the dialog.
    EXPECT_EQ(propsOf(r).shape1, 99);
    // A cancelled dialog changes nothing.
    answerProps = {};
    EXPECT_EQ(KitAnnRunMenuItem(editor.get(), kit::AnnMenuProperties), kit::ErrDialogCancelled);
    EXPECT_EQ(propsOf(r).common2, 5);
    // The properties of new objects: with nothing selected the dialog sets the tool's.
    KitAnnSetSelected(container.get(), 0, kit::AnnSelectAllObjects);
    KitAnnSetTool(editor.get(), kit::AnnToolEllipse);
    // Changes one field of the tool's properties. The ellipse drawn next must carry it.
    answerProps = [](KitAnnProps& p) { p.common1 = 1234; };
    EXPECT_EQ(KitAnnRunMenuItem(editor.get(), kit::AnnMenuProperties), kit::Ok);
    stroke({10, 60}, {40, 90});
    EXPECT_EQ(propsOf(all().back()).common1, 1234);
}

// Pastes from a 1000 by 1000 image into one of 200 by 100. What would lie wholly outside is
// brought to (2, 2), each object by itself, so two of them meet there.
TEST_F(AnnEditorTest, PastedObjectsFromALargerImageLandInside)
{
    KitAnnPtr other = KitAnnCreateContainer(1000, 1000);
    // 40 by 30 in size, so it must arrive as (2, 2) to (42, 32).
    KitAnnObject* far = box(other.get(), kit::AnnRectangle, 500, 600, 540, 630);
    KitAnnObject* near = box(other.get(), kit::AnnEllipse, 190, 90, 300, 300);
    // Outside by its x alone, since y 10 to 30 would fit. It keeps its 20 by 20 extent.
    KitAnnObject* farLine = line(other.get(), kit::AnnLine, {{400, 10}, {420, 30}});
    // The clipboard takes selected objects only, so all three must be marked.
    for (KitAnnObject* o : {far, near, farLine})
        KitAnnSetSelected(o, 1, 0);
    ASSERT_EQ(KitAnnCopyToClipboard(other.get()), kit::Ok);
    ASSERT_EQ(KitAnnRunMenuItem(editor.get(), kit::AnnMenuPaste), kit::Ok);
    const std::vector<KitAnnObject*> p = all();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(rectOf(p[0]), QRectF(QPointF(2, 2), QPointF(42, 32)));
    EXPECT_EQ(rectOf(p[1]), QRectF(QPointF(190, 90), QPointF(300, 300))) << "a part lies inside: it stays";
    EXPECT_EQ(pointsOf(p[2]), (std::vector<QPointF>{{2, 2}, {22, 22}}));
}

// Exchanges the container while a note is open for editing. The edit and the undo level belong to
// the old container and must end with it.
TEST_F(AnnEditorTest, ANewContainerEndsTheEditAndItsUndo)
{
    KitAnnSetTool(editor.get(), kit::AnnToolNote);
    stroke({10, 10}, {60, 40});
    KitAnnEndTextEdit(editor.get(), QStringLiteral("kept"), false);
    ASSERT_EQ(KitAnnCanUndo(editor.get()), 1);
    click(20, 20);
    ASSERT_TRUE(KitAnnTextEditObject(editor.get()));
    // Copied while the edit is open, so it holds the text as last stored.
    KitAnnPtr replacement = KitAnnCopyObject(container.get());
    // The container goes while its note is edited: nothing dangles.
    ASSERT_EQ(KitAnnSetAutomationContainer(editor.get(), replacement.get()), kit::Ok);
    // Freed only after the editor has been moved to the replacement.
    container.reset();
    EXPECT_EQ(KitAnnTextEditObject(editor.get()), nullptr);
    EXPECT_EQ(KitAnnCanUndo(editor.get()), 0);
    // A window may still deliver its text after the exchange. It is refused, and the replacement
    // keeps "kept".
    EXPECT_EQ(KitAnnEndTextEdit(editor.get(), QStringLiteral("late"), false), kit::ErrBadParameter);
    EXPECT_EQ(propsOf(objects(replacement.get())[0]).text, QStringLiteral("kept"));
}

TEST(AnnObjects, OnlyObjectTypesEnterAContainerAndBadValuesAreRefused)
{
    KitAnnPtr c = KitAnnCreateContainer(10, 10);
    // Some of these numbers may give no object at all. Those that do give one must be stopped at
    // the insert.
    for (const int t : {0, 6, 7, 12, 13, 14, 16, 17, -1}) {
        SCOPED_TRACE(t);
        KitAnnPtr o = KitAnnCreateObject(t);
        if (o) {
            EXPECT_EQ(KitAnnInsert(c.get(), std::move(o), kit::AnnInsertObject), kit::ErrBadParameter);
        }
    }
    EXPECT_TRUE(objects(c.get()).empty());
    KitAnnObject* r = box(c.get(), kit::AnnRectangle, 1, 1, 2, 2);
    // Finite, but still refused: coordinates have a limit well below 1e9.
    EXPECT_EQ(KitAnnSetRect(r, QRectF(0, 0, 1e9, 1)), kit::ErrBadParameter);
    EXPECT_EQ(KitAnnSetShapeReal(r, std::numeric_limits<double>::quiet_NaN()), kit::ErrBadParameter);
    EXPECT_EQ(KitAnnSetPoints(r, {{1, 1}}), kit::ErrBadParameter) << "a box has no points";
    KitAnnObject* l = line(c.get(), kit::AnnLine, {});
    EXPECT_EQ(KitAnnSetPointAt(l, 3, {1, 1}), kit::ErrBadParameter);
    // Sets the end before the start. The points must still come out as start, end, whatever the
    // order of the calls.
    EXPECT_EQ(KitAnnSetPointAt(l, kit::AnnPointEnd, {8, 9}), kit::Ok);
    EXPECT_EQ(KitAnnSetPointAt(l, kit::AnnPointStart, {1, 2}), kit::Ok);
    EXPECT_EQ(pointsOf(l), (std::vector<QPointF>{{1, 2}, {8, 9}}));
    // The rectangle follows the points without being set.
    EXPECT_EQ(rectOf(l), QRectF(QPointF(1, 2), QPointF(8, 9)));
}
