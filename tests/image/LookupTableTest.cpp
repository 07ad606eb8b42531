// The lookup tables: each kind's entries, ApplyLookupTable's checks, recording and undo,
// the refusal of palettes that do not fit, worksheet columns, and the dialog.
#include "ImageFiltersFixture.h"
#include "MeasureFixture.h"

#include "core/MessageIds.h"
#include "core/Prompter.h"
#include "image/LookupTableDialog.h"
#include "image/PseudoColorTable.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace imagedoctest;

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
Rgb RgbOf(const KitRgbQuad& q) { return {q.red, q.green, q.blue}; }

} // namespace

TEST(PseudoColorTable, KindsGiveTheirEntries)
{
    struct Entry {
        int index;
        Rgb colour;
    };
    // Entries are picked near the edges of a cycle, where a wrong division shows. Rectangle 4 has
    // 256 / 4 = 64 entries a cycle, 32 black then 32 white; rectangle 3 has 85, and 3 x 85 = 255
    // leaves entry 255 over. Bands 20 are 256 / 20 = 12 entries wide and end at 240, with the
    // colours starting again after 16 bands, at 16 x 12 = 192. The sawtooth values agree with
    // index x cycles modulo 256: 85 x 3 = 255, and 86 x 3 = 258 gives 2.
    struct Case {
        const char* name;
        int kind, cycles;
        std::vector<Entry> entries;
    } cases[] = {
        {"grey ramp", 0, 1, {{0, {0, 0, 0}}, {77, {77, 77, 77}}, {255, {255, 255, 255}}}},
        {"rectangle 4", 1, 4,
         {{0, {0, 0, 0}}, {31, {0, 0, 0}}, {32, {255, 255, 255}}, {63, {255, 255, 255}}, {64, {0, 0, 0}},
          {255, {255, 255, 255}}}},
        {"rectangle 3 leaves its last entry black", 1, 3, {{84, {255, 255, 255}}, {255, {0, 0, 0}}}},
        {"rectangle above 256 cycles", 1, 300, {{0, {0, 0, 0}}, {200, {0, 0, 0}}, {255, {0, 0, 0}}}},
        {"bands 20", 3, 20,
         {{0, {0, 0, 0}}, {12, {0, 0, 127}}, {180, {255, 0, 0}}, {192, {0, 0, 0}}, {204, {0, 0, 127}},
          {239, {0, 127, 127}}, {240, {0, 0, 0}}, {255, {0, 0, 0}}}},
        {"sawtooth 3", 2, 3, {{85, {255, 255, 255}}, {86, {2, 2, 2}}}},
        {"hue steps 4", 4, 4,
         {{0, {0, 0, 0}}, {63, {248, 2, 2}}, {64, {0, 0, 0}}, {127, {125, 248, 2}}, {255, {125, 2, 248}}}},
        {"red spiral", 5, 1, {{0, {0, 254, 127}}, {128, {127, 0, 126}}}},
        {"green spiral", 6, 1, {{0, {254, 0, 127}}}},
        {"blue spiral", 7, 1, {{0, {254, 127, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CPseudoColorTable t(c.kind, c.cycles, 0, 0, 0);
        for (const Entry& e : c.entries)
            EXPECT_EQ(RgbOf(t[e.index]), e.colour) << e.index;
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(t[i].reserved, 0);
    }
    // From columns: truncated, the low 8 bits.
    const CPseudoColorTable t(9, 1, 1, 2, 3, [](int column, int row) { return column == 1 ? row + 300.7 : column * -1.0; });
    // Columns 1, 2 and 3 feed red, green and blue. Row 0 of column 1 is 300.7, cut to 300, and 300
    // - 256 = 44; -2 and -3 wrap to 254 and 253.
    EXPECT_EQ(RgbOf(t[0]), (Rgb{44, 254, 253}));
    EXPECT_EQ(RgbOf(t[10]), (Rgb{54, 254, 253}));
}

TEST_F(ImageFiltersTest, ApplyLookupTableChecksRecordsAndUndoes)
{
    CImageDoc* doc = Image(24, 18, 8);
    const std::vector<KitRgbQuad> before = doc->GetBitmap()->Record()->palette;
    // Tells apart the refusals that reach the script from those that do not: a bad kind or cycle
    // count is turned down unrecorded, while a valid kind 8 without a worksheet is recorded and
    // then fails.
    struct Refusal {
        int kind, cycles;
        bool recorded;
        int result;
    } refusals[] = {{0, 0, false, kMsgValueOutOfRange}, {10, 5, false, kMsgValueOutOfRange},
                    {-1, 5, false, kMsgValueOutOfRange}, {3, 1001, false, kMsgValueOutOfRange},
                    {8, 1, true, kMsgNoWorksheet}};
    for (const Refusal& r : refusals) {
        // Packs both arguments into one number, so kind 3 with 1001 cycles shows as 31001.
        SCOPED_TRACE(r.kind * 10000 + r.cycles);
        prompter.shown.clear();
        int rc = -1;
        const QString script = Recorded([&] { rc = doc->ApplyLookupTable(r.kind, r.cycles, "A", "B", "C"); });
        EXPECT_EQ(rc, r.result);
        EXPECT_EQ(script.contains("ApplyLookupTable"), r.recorded);
        EXPECT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(doc->GetBitmap()->Record()->palette, before);
        // Holds for each case because nothing has succeeded yet on this image; the successful call
        // has to come after the loop.
        EXPECT_FALSE(doc->CanUndo());
    }
    prompter.shown.clear();
    const std::vector<KitColorRef> pixels = Pixels(doc);
    const QString script = Recorded([&] { EXPECT_EQ(doc->ApplyLookupTable(4, 4, "x", "y", "z"), 0); });
    EXPECT_TRUE(script.contains(doc->GetAutomationName() + ".ApplyLookupTable(4, 4, \"x\", \"y\", \"z\")"))
        << script.toStdString();
    const CPseudoColorTable want(4, 4, 0, 0, 0);
    // Given one end, std::equal reads 256 entries from the palette without checking its length, so
    // the palette must hold that many.
    EXPECT_TRUE(std::equal(want.Entries(), want.Entries() + 256, doc->GetBitmap()->Record()->palette.begin()));
    EXPECT_TRUE(doc->IsModified());
    ASSERT_EQ(doc->Undo(), 0);
    EXPECT_EQ(doc->GetBitmap()->Record()->palette, before);
    EXPECT_EQ(Pixels(doc), pixels); // the values stay; only their colours changed

    // Palettes of 2 or 16 entries, and colour images, are refused by the kit and kept.
    for (int bpp : {1, 4, 24}) {
        SCOPED_TRACE(bpp);
        CImageDoc* other = Image(8, 8, bpp);
        const KitBitmap was = CopyOf(other);
        prompter.shown.clear();
        // Kind 2 with 5 cycles is within range, so the refusal comes from the image's format
        // rather than from the arguments.
        EXPECT_NE(other->ApplyLookupTable(2, 5, "A", "A", "A"), 0);
        EXPECT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(other->GetBitmap()->Record()->palette, was.palette);
        EXPECT_EQ(other->GetBitmap()->Record()->data, was.data);
    }
}

namespace {

// Kinds 8 and 9 take their values from a worksheet and the dialog needs a main window, so these
// tests run in the started program of MeasureTest.
class LookupTableSheetTest : public MeasureTest {
protected:
    CWorksheetDoc* Sheet() { return qobject_cast<CWorksheetDoc*>(app->GetWorksheetDoc()); }
    // An 8-bit image, active in the main window.
    CImageDoc* Image8()
    {
        CImageDoc* doc = NewImage();
        // The new image has 24 bits and must be converted to get a palette. EXPECT is used because
        // ASSERT cannot leave a function that returns a value.
        EXPECT_EQ(doc->ChangeColorResolution(8, 2), 0);
        doc->Activate();
        Flush();
        prompter.shown.clear();
        return doc;
    }
};

} // namespace

TEST_F(LookupTableSheetTest, ColumnsOfTheWorksheetBecomeThePalette)
{
    CImageDoc* doc = Image8();
    CWorksheetDoc* sheet = Sheet();
    ASSERT_TRUE(sheet);
    // Three different columns make a swap visible. Row 10 holds 245, 5 and 266, and 266 - 256 = 10
    // is what the palette must show for blue.
    for (int row = 0; row < 256; ++row) {
        sheet->PutCellNumber(0, row, 255 - row);
        sheet->PutCellNumber(1, row, row / 2);
        sheet->PutCellNumber(2, row, 256 + row); // taken as its low 8 bits by the method
    }
    EXPECT_EQ(doc->ApplyLookupTable(9, 1, "a", "B", "c"), 0);
    const auto& p = doc->GetBitmap()->Record()->palette;
    EXPECT_EQ(RgbOf(p[10]), (Rgb{245, 5, 10}));
    prompter.shown.clear();
    EXPECT_EQ(doc->ApplyLookupTable(9, 1, "A", "1", "C"), kMsgBadColumnName);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.contains("'1'"));

    // The dialog tests every value: column C's first one is 256, in row 1.
    CLookupTableDialog dialog(app->MainFrame());
    ASSERT_EQ(dialog.Prepare(*doc), 0);
    // Button ids are the kind numbers. Kind 9 takes its columns from the edits 1 to 3 and has no
    // use for cycles or for the single column of edit 0.
    dialog.Kinds()->button(9)->click();
    EXPECT_FALSE(dialog.CyclesBox()->isEnabled());
    EXPECT_FALSE(dialog.ColumnEdit(0)->isEnabled());
    EXPECT_TRUE(dialog.ColumnEdit(3)->isEnabled());
    dialog.ColumnEdit(1)->setText("A");
    dialog.ColumnEdit(2)->setText("B");
    dialog.ColumnEdit(3)->setText("C");
    prompter.shown.clear();
    QTest::mouseClick(dialog.ApplyButton(), Qt::LeftButton);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text.toStdString(),
              "The Lookup Table value in row 1, column C of the data worksheet is invalid.  Make sure that the column "
              "contains 256 integer values.  Each value must be between 0 and 255, inclusive.");
    // Replaces 49 by a fraction that lies within 0 to 255, so it is refused for not being an
    // integer. Cell index 99 is row 100 in the message, which counts from 1.
    sheet->PutCellNumber(1, 99, 2.5);
    prompter.shown.clear();
    dialog.ColumnEdit(3)->setText("B");
    QTest::mouseClick(dialog.ApplyButton(), Qt::LeftButton);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.contains("row 100, column B"));

    // Mono: one column for all three.
    dialog.Kinds()->button(8)->click();
    dialog.ColumnEdit(0)->setText("a");
    prompter.shown.clear();
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    QTest::mouseClick(dialog.ApplyButton(), Qt::LeftButton);
    CRecorder::Instance().StopRecording();
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_TRUE(Script().contains(".ApplyLookupTable(8, 1, \"A\", \"A\", \"A\")")) << Script().toStdString();
    EXPECT_EQ(RgbOf(doc->GetBitmap()->Record()->palette[10]), (Rgb{245, 245, 245}));
    EXPECT_TRUE(dialog.UndoButton()->isEnabled());
    QTest::mouseClick(dialog.UndoButton(), Qt::LeftButton);
    // Undo goes back one step, to the palette the direct call made from columns A, B and C, not to
    // the image's first one.
    EXPECT_EQ(RgbOf(doc->GetBitmap()->Record()->palette[10]), (Rgb{245, 5, 10}));
}

TEST_F(LookupTableSheetTest, TheDialogRefusesMoreThan256CyclesAndRemembersOnClose)
{
    CImageDoc* doc = Image8();
    const std::vector<KitRgbQuad> before = doc->GetBitmap()->Record()->palette;
    {
        CLookupTableDialog dialog(app->MainFrame());
        ASSERT_EQ(dialog.Prepare(*doc), 0);
        dialog.show();
        dialog.Kinds()->button(1)->click();
        dialog.CyclesBox()->setValue(300);
        // A spin box clamps to its maximum, so this makes sure that 300 really reached the dialog
        // and that the limit of 256 is tested on Apply.
        EXPECT_EQ(dialog.CyclesBox()->value(), 300);
        QTest::mouseClick(dialog.ApplyButton(), Qt::LeftButton);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, "Please enter an integer between 1 and 256.");
        EXPECT_EQ(doc->GetBitmap()->Record()->palette, before);
        dialog.CyclesBox()->setValue(7);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    }
    // Escape, pressed with kind 1 chosen, leaves the remembered kind at 0; the call of reject()
    // below does store its choices.
    EXPECT_EQ(CLookupTableDialog::Remembered().kind, 0);
    {
        CLookupTableDialog dialog(app->MainFrame());
        dialog.Kinds()->button(5)->click();
        dialog.CyclesBox()->setValue(7);
        dialog.reject();
    }
    EXPECT_EQ(CLookupTableDialog::Remembered().kind, 5);
    EXPECT_EQ(CLookupTableDialog::Remembered().cycles, 7);
    // The remembered choices outlive the dialogs and would otherwise carry over into later tests.
    CLookupTableDialog::Remembered() = {};
}

TEST_F(LookupTableSheetTest, TheCommandOffersTheConversionToEightBits)
{
    CImageDoc* doc = NewImage(); // 24 bits
    doc->Activate();
    Flush();
    int dialogs = 0;
    // Stands in for running the dialog modally, which would block the test: it counts the dialog
    // and rejects it.
    CImageDoc::Dialogs().modal = [&dialogs](QDialog& d) {
        ++dialogs;
        d.reject();
        return int(QDialog::Rejected);
    };
    prompter.shown.clear();
    prompter.answers = {CPrompter::No};
    doc->FindCommand(kCmdImageColorLookupTables)->run();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("In order to perform this operation, the image must first be "
                                                  "converted to an eight bit per pixel image.\n\nWould you like"));
    EXPECT_EQ(doc->GetBitsPerPixel(), 24);
    EXPECT_EQ(dialogs, 0);
    prompter.answers = {CPrompter::Yes};
    doc->FindCommand(kCmdImageColorLookupTables)->run();
    EXPECT_EQ(doc->GetBitsPerPixel(), 8);
    EXPECT_EQ(dialogs, 1);
    // The hook holds a reference to the local counter and must be gone before this function
    // returns.
    CImageDoc::Dialogs().modal = {};
}
