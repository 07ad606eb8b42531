// The Overlay Math and Overlay Filters dialogs: their texts, Apply through the automation
// methods with Undo following the image, the controls each filter kind allows, and the
// settings kept for the next opening.
#include "ImageViewFixture.h"

#include "image/OverlayFiltersDialog.h"
#include "image/OverlayMathDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

using namespace imageviewtest;

namespace {

// Fixture for both dialogs: it supplies an image with a known shape in its first overlay, counts
// the pixels a dialog leaves in a plane, and gathers the texts a dialog shows.
class OverlayDialogsTest : public ImageViewTest {
protected:
    // The square covers columns 2 to 9 and rows 2 to 7, both ends included, so it holds 8 * 6 = 48
    // of the image's 120 pixels. The expected counts in both tests are worked out from these
    // sizes.
    CImageDoc* imageWithSquare()
    {
        CImageDoc* doc = patternImage(12, 10);
        CTeskOverlay* p = doc->GetOverlay(0);
        for (int y = 2; y <= 7; ++y)
            p->PutSpan(y, 2, 9, true);
        p->OnModified();
        return doc;
    }
    // A null pointer or a plane that doesn't exist counts as 0, because the loop condition tests
    // both before it asks for the height.
    static int count(const CTeskOverlay* p)
    {
        int n = 0;
        for (int y = 0; p && p->Exists() && y < p->Height(); ++y)
            for (int x = 0; x < p->Width(); ++x)
                n += p->IsPixelSet(x, y);
        return n;
    }
    // Texts come back raw, with the ampersands that mark the shortcut keys and any trailing blank,
    // so the expected strings must carry them too, as in "N&ormal ".
    static QStringList texts(const QWidget& w)
    {
        QStringList out;
        for (const QLabel* l : w.findChildren<QLabel*>())
            out << l->text();
        for (const QAbstractButton* b : w.findChildren<QAbstractButton*>())
            out << b->text();
        for (const QGroupBox* g : w.findChildren<QGroupBox*>())
            out << g->title();
        return out;
    }
};

} // namespace

TEST_F(OverlayDialogsTest, OverlayMathAppliesAndUndoes)
{
    CImageDoc* doc = imageWithSquare();
    {
        COverlayMathDialog dialog(doc);
        EXPECT_EQ(dialog.windowTitle(), "Overlay Math");
        const QStringList shown = texts(dialog);
        for (const char* t : {"Source &1:", "Source &2:", "&Destination:", "&AND", "&OR", "&XOR", "&NOT (Source 1)",
                              "&Copy (Source 1 to Destination)", "&Apply", "&Undo", "Close", "&Help"})
            EXPECT_TRUE(shown.contains(t)) << t;
        EXPECT_EQ(dialog.Source1()->currentText(), "Overlay 1 (Red)");
        EXPECT_EQ(dialog.Source2()->currentIndex(), 1);
        EXPECT_EQ(dialog.Destination()->currentIndex(), 2);
        EXPECT_EQ(dialog.Operations()->checkedId(), COverlayMathDialog::And);
        // There is nothing to take back until an Apply has succeeded.
        EXPECT_FALSE(dialog.UndoButton()->isEnabled());
        dialog.show();
        // NOT reads Source 1 alone, so the second source has to go grey.
        dialog.Operations()->button(COverlayMathDialog::Not)->click();
        EXPECT_FALSE(dialog.Source2()->isEnabled());
        dialog.Destination()->setCurrentIndex(3);
        dialog.ApplyButton()->click();
        EXPECT_TRUE(dialog.isVisible());
        // NOT sets what the square leaves free: 120 - 48 = 72 pixels.
        EXPECT_EQ(count(doc->PlaneAt(3)), 12 * 10 - 8 * 6);
        EXPECT_TRUE(dialog.UndoButton()->isEnabled());
        dialog.UndoButton()->click();
        // Undo takes the plane back to not existing, which is more than leaving it blank.
        EXPECT_FALSE(doc->PlaneAt(3)->Exists());
        EXPECT_FALSE(dialog.UndoButton()->isEnabled());
        // A refused Apply leaves Undo off.
        dialog.Operations()->button(COverlayMathDialog::And)->click();
        // AND needs both sources, and Source 2 still stands at overlay 2, which this test never
        // drew into.
        EXPECT_NE(dialog.Apply(), 0);
        EXPECT_FALSE(dialog.UndoButton()->isEnabled());
        // The dialog is left through reject, yet the destination and operation chosen in it must
        // still reach the next dialog.
        dialog.reject();
    }
    // The first dialog is destroyed by now, so these values can't come from its controls.
    COverlayMathDialog again(doc);
    EXPECT_EQ(again.Destination()->currentIndex(), 3);
    EXPECT_EQ(again.Operations()->checkedId(), COverlayMathDialog::And);
}

TEST_F(OverlayDialogsTest, OverlayFiltersOffersWhatEachKindTakes)
{
    CImageDoc* doc = imageWithSquare();
    {
        COverlayFiltersDialog dialog(doc);
        EXPECT_EQ(dialog.windowTitle(), "Overlay Filters");
        const QStringList shown = texts(dialog);
        for (const char* t : {"&Source Overlay:", "&Destination Overlay:", "&Iterations:", "&Edge speed (1-5):",
                              "Erosion Filters", "Dilation Filters", "Special Filters", "&Normal", "&Keep Residues",
                              "Sp&lit Objects", "&Preserve Shape", "N&ormal ", "Dilate &Residues", "Don't &Merge",
                              "Preser&ve Shape", "Dele&te Residues", "&Boundary", "Delete Edge Ob&jects", "&Fill Holes"})
            EXPECT_TRUE(shown.contains(t)) << t;
        EXPECT_EQ(dialog.Kinds()->checkedId(), 0);
        EXPECT_EQ(dialog.Iterations()->value(), 1);
        EXPECT_EQ(dialog.EdgeSpeed()->value(), 2);
        EXPECT_EQ(dialog.Source()->currentIndex(), 0);
        EXPECT_EQ(dialog.Destination()->currentIndex(), 1);
        EXPECT_EQ(dialog.Iterations()->maximum(), 1000);
        EXPECT_EQ(dialog.EdgeSpeed()->maximum(), 5);
        dialog.show();
        // The kind is the button's id in the group; the two flags tell whether its spin boxes
        // should be enabled.
        struct Case {
            int kind;
            bool iterations, edgeSpeed;
        } cases[] = {{0, true, true}, {2, true, false}, {4, true, true}, {6, true, false},
                     {8, false, false}, {9, false, false}, {10, false, false}, {11, false, false}};
        for (const Case& c : cases) {
            // Setting 7 before each click shows what the click does to the value: kinds that take
            // iterations keep the 7, the others put it back to 1.
            dialog.Iterations()->setValue(7);
            dialog.Kinds()->button(c.kind)->click();
            EXPECT_EQ(dialog.Iterations()->isEnabled(), c.iterations) << c.kind;
            EXPECT_EQ(dialog.EdgeSpeed()->isEnabled(), c.edgeSpeed) << c.kind;
            EXPECT_EQ(dialog.Iterations()->value(), c.iterations ? 7 : 1) << c.kind;
        }
        dialog.Kinds()->button(9)->click();
        dialog.Destination()->setCurrentIndex(4);
        dialog.ApplyButton()->click();
        // The boundary of the 8 by 6 square is two full rows of 8 and, in the 4 rows between them,
        // one pixel on each side: 16 + 8 = 24.
        EXPECT_EQ(count(doc->PlaneAt(4)), 2 * 8 + 2 * 4);
        EXPECT_TRUE(dialog.UndoButton()->isEnabled());
        dialog.UndoButton()->click();
        EXPECT_FALSE(doc->PlaneAt(4)->Exists());
        // The kind has to change before the value: kind 9 holds the iterations at 1, while kind 2
        // accepts the 2 that the next dialog should show.
        dialog.Kinds()->button(2)->click();
        dialog.Iterations()->setValue(2);
        dialog.accept();
    }
    COverlayFiltersDialog again(doc);
    EXPECT_EQ(again.Kinds()->checkedId(), 2);
    EXPECT_EQ(again.Iterations()->value(), 2);
    EXPECT_EQ(again.Destination()->currentIndex(), 4);
}
