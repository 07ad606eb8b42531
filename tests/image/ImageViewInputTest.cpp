// The image view's input: the selection of mode 0, routing by mouse mode, the object
// menu and the paste commands.
#include "ImageViewFixture.h"

#include "analysis/MeasuredImage.h"

#include <QMenu>

using namespace imageviewtest;

namespace {

// Writes down every event its mode receives.
class LoggingMode : public CImageViewMode {
public:
    // The log belongs to the test and is shared by the handlers of all modes, so the mode number
    // in each entry tells who received the event.
    LoggingMode(int mode, QStringList* log) : m_mode(mode), m_log(log) {}
    void OnLButtonDown(const CViewMouse& m) override { note("ldown", m); }
    void OnMouseMove(const CViewMouse& m) override { note("move", m); }
    void OnLButtonUp(const CViewMouse& m) override { note("lup", m); }
    void OnRButtonDown(const CViewMouse& m) override { note("rdown", m); }
    void OnRButtonUp(const CViewMouse& m) override { note("rup", m); }
    bool OnKeyDown(QKeyEvent*) override
    {
        *m_log << QString("%1 key").arg(m_mode);
        return true;
    }
    void PaintMarks(QPainter& p, const QRect&) override
    {
        // A tool's mark: one white pixel at the client origin.
        p.fillRect(0, 0, 1, 1, Qt::white);
    }

private:
    // Writes mode, event, image position and flags. In mode 1 at 2x zoom, a left press at client
    // 10,20 becomes "1 ldown 5,10 1".
    void note(const char* what, const CViewMouse& m)
    {
        *m_log << QString("%1 %2 %3,%4 %5").arg(m_mode).arg(what).arg(m.image.x()).arg(m.image.y()).arg(m.flags);
    }
    int m_mode;
    QStringList* m_log;
};

// The image the object map labels: one plane of the document.
class PlaneImage : public IMeasuredImage {
public:
    // Borrows the document, which must outlive this object. Only size, calibration and plane
    // access reach the document; the remaining methods are stubs that answer 0 or do nothing.
    explicit PlaneImage(CImageDoc* doc) : m_doc(doc) {}
    int Width() const override { return m_doc->GetWidth(); }
    int Height() const override { return m_doc->GetHeight(); }
    CCalibration& Calibration() override { return m_doc->Calibration(); }
    void GetRowRgb(int, int, int, std::uint16_t*, std::uint16_t*, std::uint16_t*) const override {}
    int GetPixelValue(int, int) const override { return 0; }
    double ReadoutIntensity(int, int) override { return 0; }
    KitBitmap* Plane(int index) override
    {
        // An index without an overlay gives null instead of a bitmap record.
        CTeskOverlay* p = m_doc->GetOverlay(index);
        return p ? p->Record() : nullptr;
    }
    void PlaneChanged(int) override {}
    int DrawPlaneLine(int, CIntPoint, CIntPoint, bool) override { return 0; }
    int DrawPlaneText(int, int, int, const QString&, bool) override { return 0; }
    int MouseMode() const override { return 0; }
    void InvalidateView() override {}

private:
    CImageDoc* m_doc;
};

class ImageViewInputTest : public ImageViewTest {
protected:
    // Mouse and key events go to the viewport, whose client coordinates the view converts to image
    // pixels.
    QWidget* target(CImageView* v) { return v->Viewport(); }
};

TEST_F(ImageViewInputTest, DragSelectsFromTheAnchorHeldInsideTheImage)
{
    CImageDoc* doc = patternImage(100, 80);
    CImageView* view = viewOf(doc);
    setClientSize(view, 300, 200);
    // 512 is twice full size, so client positions are halved and rounded down: the press at 20,30
    // is pixel 10,15 and the release at 61,41 is pixel 30,20.
    view->SetZoom(512);
    QWidget* vp = target(view);
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(20, 30));
    CSelection& sel = view->Selection();
    EXPECT_TRUE(sel.IsDragging());
    // Pressing starts a drag but makes no active selection yet; that comes with the release.
    EXPECT_FALSE(sel.IsActive());
    QTest::mouseMove(vp, QPoint(61, 41));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(61, 41));
    EXPECT_FALSE(sel.IsDragging());
    ASSERT_TRUE(sel.IsActive());
    const UtilRect r = sel.GetRect();
    EXPECT_EQ((std::array{r.left, r.top, r.right, r.bottom}), (std::array{10, 15, 30, 20}));

    // Shift stretches the same selection from its anchor; the release hands it to the
    // document, which keeps it normalised.
    QTest::mousePress(vp, Qt::LeftButton, Qt::ShiftModifier, QPoint(4, 4));
    // While dragging, left and top stay at the anchor 10,15 and right and bottom follow the
    // pointer to 2,2, so the rectangle may be inverted. Code that reads it during a drag can't
    // assume left is below right.
    const UtilRect d = sel.GetRect();
    EXPECT_EQ((std::array{d.left, d.top, d.right, d.bottom}), (std::array{10, 15, 2, 2}));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::ShiftModifier, QPoint(4, 4));
    const UtilRect s = sel.GetRect();
    EXPECT_EQ((std::array{s.left, s.top, s.right, s.bottom}), (std::array{2, 2, 10, 15}));
    // Normalising swaps the corners of the rectangle but leaves the anchor alone, so a further
    // Shift drag would still stretch from 10,15.
    EXPECT_EQ(sel.Anchor(), QPoint(10, 15));

    // A plain click is one pixel: no selection. Points outside are held at the edge.
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    EXPECT_FALSE(sel.IsActive());
    // The frame and the active selection are separate states: after a click the frame is shown
    // although nothing is selected.
    EXPECT_TRUE(sel.IsFrameShown());
    sel.Reset(view);
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(vp, QPoint(-40, 250));
    // At 2x the 80 rows take 160 client pixels. The release at y 250 would be row 125, so it has
    // to be held to a row below 80, and x -40 to column 0.
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(-40, 250));
    const UtilRect h = sel.GetRect();
    EXPECT_EQ(h.left, 0);
    EXPECT_GE(h.bottom, 0);
    EXPECT_LT(h.bottom, 80);

    view->ClearSelection();
    EXPECT_FALSE(sel.IsActive());
    EXPECT_FALSE(sel.IsFrameShown());
}

TEST_F(ImageViewInputTest, TheFramePaintsAroundTheLastPixelAndInvertsWhatItCovers)
{
    CImageDoc* doc = patternImage(40, 40);
    CImageView* view = viewOf(doc);
    setClientSize(view, 200, 200);
    view->SetZoom(512);
    CSelection& sel = view->Selection();
    // Rendered before any frame exists, as the reference for both the inverted pixels and the
    // restored picture.
    const QImage before = render(view);
    // Corners are scaled by two and the far ones moved on by one: left 4, top 6, right 5 * 2 + 1 =
    // 11, bottom 6 * 2 + 1 = 13.
    sel.SetRect(2, 3, 5, 6);
    // At 2x the right and bottom bars lie one pixel past the zoomed corner.
    EXPECT_EQ(sel.FrameRect(), QRect(QPoint(4, 6), QPoint(11, 13)));
    const QImage after = render(view);
    int changed = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // Both corners of these QRects are inclusive, so the outer square is 8x8 and the inner
            // one 6x6, which leaves a ring of 64 - 36 = 28 pixels.
            const bool onFrame = QRect(QPoint(4, 6), QPoint(11, 13)).contains(x, y)
                && !QRect(QPoint(5, 7), QPoint(10, 12)).contains(x, y);
            if (!onFrame) {
                ASSERT_EQ(after.pixel(x, y), before.pixel(x, y)) << x << "," << y;
            } else if (after.pixel(x, y) != before.pixel(x, y)) {
                // The mask drops the alpha byte, which the complement would flip as well although
                // painting leaves it alone.
                EXPECT_EQ(after.pixel(x, y) & 0xFFFFFF, ~before.pixel(x, y) & 0xFFFFFF);
                ++changed;
            }
        }
    // A dotted frame: about every other pixel of its 28 inverted.
    EXPECT_GE(changed, 10);
    EXPECT_LE(changed, 18);

    // Dragged up and to the left, the same frame.
    sel.SetRect(5, 6, 2, 3);
    EXPECT_EQ(sel.FrameRect(), QRect(QPoint(4, 6), QPoint(11, 13)));
    // Equal pictures mean that the dots also fall on the same pixels, whichever corner the drag
    // began from.
    EXPECT_EQ(render(view), after);

    sel.Clear();
    EXPECT_EQ(render(view), before);
    // With the frame already gone, Hide answers this code instead of 0.
    EXPECT_EQ(sel.Hide(), 20351);
}

TEST_F(ImageViewInputTest, DraggingPastTheEdgeKeepsScrollingWhileThePointerRests)
{
    CImageDoc* doc = patternImage(400, 300);
    CImageView* view = viewOf(doc);
    // Much smaller than the 400x300 image, so there is room to scroll to the right for several
    // steps.
    setClientSize(view, 150, 120);
    QWidget* vp = target(view);
    const int w = vp->width();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    // Built by hand to state that the left button is held while the pointer is 5 pixels beyond the
    // right edge; a move itself is caused by no button.
    QMouseEvent move(QEvent::MouseMove, QPointF(w + 5, 50), vp->mapToGlobal(QPointF(w + 5, 50)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    // The first step of 25 pixels happens within the move event, without waiting for the timer.
    EXPECT_EQ(view->ScrollPosition().x(), 25);
    const int firstRight = view->Selection().GetRect().right;
    // The selection's edge is worked out after the scroll: 25 scrolled pixels plus the pointer's
    // client x of w + 5.
    EXPECT_EQ(firstRight, 25 + w + 5);
    // Without a further event the view goes on every 125 ms.
    QTest::qWait(3 * CSelection::kAutoScrollMs);
    // Three intervals need to bring only one more step of 25, which leaves slack for a slow
    // machine.
    EXPECT_GE(view->ScrollPosition().x(), 50);
    EXPECT_GT(view->Selection().GetRect().right, firstRight);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(w + 5, 50));
    const QPoint stopped = view->ScrollPosition();
    // Two intervals without movement show that the release stopped the repeated scrolling.
    QTest::qWait(2 * CSelection::kAutoScrollMs);
    EXPECT_EQ(view->ScrollPosition(), stopped);
}

TEST_F(ImageViewInputTest, EventsGoToTheHandlerOfTheCurrentMode)
{
    QStringList log;
    // Mode 0 is left out because it belongs to the selection. The mode number is captured by
    // value, as the loop variable changes, and the log by reference.
    for (int mode = 1; mode < kMouseModeCount; ++mode)
        CImageView::SetModeFactory(mode, [mode, &log](CImageView&) { return std::make_unique<LoggingMode>(mode, &log); });
    CImageDoc* doc = patternImage(100, 100);
    CImageView* view = viewOf(doc);
    setClientSize(view, 200, 200);
    view->SetZoom(512);
    QWidget* vp = target(view);
    for (int mode = 1; mode < kMouseModeCount; ++mode) {
        SCOPED_TRACE(mode);
        log.clear();
        prompter.shown.clear();
        // The same view is used throughout; changing the option alone redirects the next event to
        // another handler.
        Opt(IntOpt::Mode) = mode;
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
        QMouseEvent move(QEvent::MouseMove, QPointF(12, 22), vp->mapToGlobal(QPointF(12, 22)), Qt::NoButton,
                         Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(vp, &move);
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(12, 22));
        QTest::mousePress(vp, Qt::RightButton, Qt::NoModifier, QPoint(30, 30));
        QTest::mouseRelease(vp, Qt::RightButton, Qt::NoModifier, QPoint(30, 30));
        QTest::keyClick(vp, Qt::Key_Left);

        const QString m = QString::number(mode);
        // The last number adds up the buttons and keys held: 1 for left, 2 for right, 4 for Shift,
        // so the move with left and Shift gives 5. A release reports 0 because its button is no
        // longer down.
        QStringList expected{m + " ldown 5,10 1", m + " move 6,11 5", m + " lup 6,11 0"};
        // Only these modes get the right press themselves. The right release reaches the handler
        // in every mode, even where the press asked for the object menu.
        const bool keepsRight = mode == 3 || mode == 7 || mode == 10;
        if (keepsRight)
            expected << m + " rdown 15,15 2";
        expected << m + " rup 15,15 0";
        // The arrow key reaches the handlers of modes 3 and 7 alone, so mode 10 takes the right
        // press but not the key.
        if (mode == 3 || mode == 7)
            expected << m + " key";
        EXPECT_EQ(log, expected);
        // Elsewhere the right button asks for the object menu, which needs measured objects.
        if (keepsRight) {
            EXPECT_TRUE(prompter.shown.empty());
        } else {
            ASSERT_EQ(prompter.shown.size(), 1u);
            EXPECT_TRUE(prompter.shown[0].text.startsWith("You may only eliminate objects"));
        }
    }
    // Each handler's marks are painted over the image.
    EXPECT_EQ(render(view).pixel(0, 0), qRgb(255, 255, 255));
}

TEST_F(ImageViewInputTest, ModesWithoutAHandlerDoNothingAndTheSelectionIsModeZero)
{
    CImageDoc* doc = patternImage(100, 100);
    CImageView* view = viewOf(doc);
    QWidget* vp = target(view);
    Opt(IntOpt::Mode) = 2;
    // No factory is registered for mode 2 here, and asking for its handler gives null. The press
    // and release that follow must cope with that and must not fall back to the selection.
    EXPECT_EQ(view->ModeHandler(2), nullptr);
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    EXPECT_FALSE(view->Selection().IsActive());
    EXPECT_EQ(view->ModeHandler(0), &view->Selection());
    // Mode 0 cannot be taken over.
    CImageView::SetModeFactory(0, [](CImageView&) { return std::make_unique<CImageViewMode>(); });
    EXPECT_EQ(view->ModeHandler(0), &view->Selection());
}

TEST_F(ImageViewInputTest, ObjectMenuNamesTheObjectUnderTheClick)
{
    CImageDoc* doc = patternImage(20, 20);
    CImageView* view = viewOf(doc);
    setClientSize(view, 100, 100);
    CTeskOverlay* plane = doc->GetOverlay(0);
    // A single set pixel makes one object. The map is built from the plane first and measured
    // afterwards, as measuring works on the labelled objects.
    plane->SetPixel(5, 5);
    PlaneImage measured(doc);
    doc->ObjectMap().SetDocument(&measured);
    ASSERT_EQ(doc->ObjectMap().BuildFromOverlay(0, true, nullptr), 0);
    // The object's values went into worksheet row 7 (zero-based).
    ASSERT_EQ(doc->ObjectMap().MeasureObjects(1, 7), 0);

    QStringList items;
    bool enabled = false;
    // Stands in for showing the menu: it notes the items and returns null, meaning nothing was
    // chosen, so the test never waits for a user.
    CImageView::Hooks().execMenu = [&](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* a : menu.actions()) {
            items << a->text();
            enabled = a->isEnabled();
        }
        return nullptr;
    };
    QWidget* vp = target(view);
    QTest::mouseClick(vp, Qt::RightButton, Qt::NoModifier, QPoint(3, 4));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "There is no object at coordinates 3,4.");
    EXPECT_TRUE(items.isEmpty());

    QTest::mouseClick(vp, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    // The name comes from the worksheet row, not from the object's place in the map: zero-based
    // row 7 is shown as 8.
    EXPECT_EQ(items, QStringList{"Eliminate Object 8"});
    EXPECT_EQ(doc->ContextObject(), QPoint(5, 5));
    // The item is the document's command, grey while the document has none.
    const CCmdTarget::Entry* eliminate = doc->FindCommand(32887);
    EXPECT_EQ(enabled, eliminate && eliminate->run);
    EXPECT_EQ(prompter.shown.size(), 1u);
    // The map lets go of its labels and of the measured image before that local object is
    // destroyed, because the document lives on after the test body.
    doc->ObjectMap().FreeLabels();
    doc->ObjectMap().SetDocument(nullptr);
}

TEST_F(ImageViewInputTest, PasteCommandsClearTheSelectionAndStartThePlacement)
{
    CImageDoc* doc = patternImage(50, 50);
    CImageView* view = viewOf(doc);
    const CCmdTarget::Entry* toImage = view->FindCommand(57637);
    const CCmdTarget::Entry* toPlane2 = view->FindCommand(3162);
    ASSERT_TRUE(toImage && toPlane2 && toImage->update);
    // No startPaste hook is set yet, so the command is disabled. The entries found here stay in
    // use after the hook is set, since their state is worked out when update is called.
    CCmdUI grey(57637);
    toImage->update(grey);
    EXPECT_FALSE(grey.IsEnabled());

    std::vector<std::pair<bool, int>> started;
    CImageView::Hooks().startPaste = [&](CImageView& v, bool overlay, int plane) {
        EXPECT_EQ(&v, view);
        started.emplace_back(overlay, plane);
        return 0;
    };
    CCmdUI on(3162);
    toPlane2->update(on);
    EXPECT_TRUE(on.IsEnabled());
    view->Selection().SetRect(1, 1, 10, 10);
    toPlane2->run();
    EXPECT_FALSE(view->Selection().IsActive());
    toImage->run();
    // Plane 2 in the command is index 1 for the hook, and pasting into the image passes false with
    // plane 0.
    EXPECT_EQ(started, (std::vector<std::pair<bool, int>>{{true, 1}, {false, 0}}));
}

TEST_F(ImageViewInputTest, MovesFeedTheCursorReadout)
{
    CImageDoc* doc = patternImage(50, 50);
    CImageView* view = viewOf(doc);
    view->SetZoom(1024);
    std::vector<QPoint> points;
    CImageView::Hooks().cursorReadout = [&](CImageView&, const QPoint& p) { points.push_back(p); };
    QMouseEvent move(QEvent::MouseMove, QPointF(9, 13), view->Viewport()->mapToGlobal(QPointF(9, 13)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->Viewport(), &move);
    // 1024 is four times full size, so client 9,13 becomes 9 / 4 = 2 and 13 / 4 = 3. The move has
    // no button down and is reported once.
    EXPECT_EQ(points, std::vector<QPoint>{QPoint(2, 3)});
}

} // namespace
