// Histograms, intensity work and lookup tables done while recording, by macro calls and
// through the dialogs, replay in a fresh program to the same pixels, palettes and
// worksheet values.
#include "MacroFixture.h"
#include "ReplaySupport.h"

#include "app/Application.h"
#include "core/Recorder.h"
#include "image/HistoStretchDialog.h"
#include "image/HistogramDialog.h"
#include "image/ImageAutomation.h"
#include "image/ImageDoc.h"
#include "image/LookupTableDialog.h"
#include "kit/KitFile.h"
#include "worksheet/WorksheetDoc.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <map>

namespace {

// Decides the depth, pixel order and file format in WriteSource. The deep-grey rows need their own
// histogram and stretch ranges.
enum class Source { Rgb, Grey, Deep };

// The name is more than a label: its beginning decides how many prompts the row may show and
// whether its image must have changed.
struct Row {
    const char* name;
    Source source;
    std::function<int(CImageAutomation*)> work;
};

QString WriteSource(const QString& dir, int i, Source s)
{
    KitBitmap b;
    const int bpp = s == Source::Rgb ? 24 : s == Source::Grey ? 8 : 16;
    EXPECT_EQ(KitCreateBitmap(&b, 1, 40, 30, bpp, s == Source::Rgb ? kit::OrderBgr : kit::OrderGray), kit::Ok);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // The result always lies between 20 and 219, which leaves room at both ends for
            // brightness and stretching. At x = 5, y = 0 the slope gives 25 and the checkerboard
            // 40, so v is 85.
            const int v = (x * 5 + y * 3 + (x / 5 + y / 5) % 2 * 40) % 200 + 20;
            // Deep values run from 20 * 15 = 300 to at most 219 * 15 = 3285, which suits the
            // deep-grey stretch row with its limits of 300 and 3000.
            if (s == Source::Deep)
                KitPutPixel(&b, y, x, kit::DeepGrayMarker | std::uint32_t(v * 15));
            else
                KitPutPixel(&b, y, x, KitRgb(v, (v * 7 + x) % 256, (255 - v + 3 * y) % 256));
        }
    const QString path = dir + QStringLiteral("/row%1.%2").arg(i).arg(s == Source::Deep ? "tif" : "png");
    EXPECT_EQ(KitSaveFile(path, b, s == Source::Deep ? kit::FormatTiff : kit::FormatPng, bpp, 0), kit::Ok);
    return path;
}

// Two pictures are equal only when depth, pixels and palette all match, so a change confined to
// the palette is noticed as well.
struct Picture {
    int bpp = 0;
    std::vector<KitColorRef> pixels;
    std::vector<KitRgbQuad> palette;
    bool operator==(const Picture&) const = default;
};

// Copies every open image into a map keyed by image name, so the result stays valid after the
// documents are gone. Two images of one name would collapse into one entry, which the size checks
// would show.
std::map<QString, Picture> OpenPictures(CTeskApp& app)
{
    std::map<QString, Picture> out;
    for (CDocument* d : app.ImageTemplate()->Documents()) {
        auto* doc = qobject_cast<CImageDoc*>(d);
        // A document that is being closed may still be in the list and must not count as open.
        if (!doc || doc->IsClosing())
            continue;
        Picture p;
        p.bpp = doc->GetBitsPerPixel();
        for (int y = 0; y < doc->GetHeight(); ++y)
            for (int x = 0; x < doc->GetWidth(); ++x)
                p.pixels.push_back(KitGetPixel(doc->GetBitmap()->Record(), y, x));
        p.palette = doc->GetBitmap()->Record()->palette;
        out[doc->GetImageName()] = p;
    }
    return out;
}

// Reads the first six columns, A to F, as text. Each cell is followed by one space, so for numbers
// the count of spaces is the count of rows. Without a worksheet the result is empty, which is why
// callers first check for a size of 6.
std::vector<QString> SheetColumns(CTeskApp& app)
{
    std::vector<QString> out;
    auto* ws = qobject_cast<CWorksheetDoc*>(app.FindWorksheetDoc());
    if (!ws)
        return out;
    for (int c = 0; c < 6; ++c) {
        QString text;
        for (int r = 0; r < ws->GetColumnLength(c); ++r)
            text += ws->GetCellText(c, r) + ' ';
        out.push_back(text);
    }
    return out;
}

// The dialog rows use this instead of the image they are passed, so the row's image must be the
// active one. The result is null when no image is active.
CImageDoc* Active() { return qobject_cast<CImageDoc*>(CImageDoc::MainFrame()->GetActiveImageDoc()); }

// The rows share one worksheet, so their order matters: the lookup from B works only after the
// dialog row before it has filled that column. Afterwards both the pictures and the columns are
// compared with the replay.
TEST_F(MacroTest, IntensityWorkAndLookupTablesReplayToTheSamePixels)
{
    const std::vector<Row> rows = {
        {"brightness", Source::Rgb, [](CImageAutomation* i) { return i->AdjustBrightness(25); }},
        {"contrast on deep grey", Source::Deep, [](CImageAutomation* i) { return i->AdjustContrast(-30); }},
        {"stretch", Source::Grey, [](CImageAutomation* i) { return i->StretchHistogram(20, 150, 0, 255); }},
        {"stretch deep grey", Source::Deep, [](CImageAutomation* i) { return i->StretchHistogram(300, 3000, 0, 4095); }},
        // Not recorded itself: column C stays empty when the script replays.
        {"histogram into C", Source::Rgb, [](CImageAutomation* i) { return i->SaveHistogram("C"); }},
        {"lookup hue steps", Source::Grey, [](CImageAutomation* i) { return i->ApplyLookupTable(4, 3, "A", "A", "A"); }},
        {"Histogram dialog into B", Source::Grey, [](CImageAutomation*) {
             CHistogramDialog d(*Active());
             EXPECT_EQ(d.Prepare(), 0);
             d.ColumnEdit()->setText("B");
             return d.OnSave() == 0 ? 0 : -1;
         }},
        {"lookup from the saved histogram", Source::Grey,
         [](CImageAutomation* i) { return i->ApplyLookupTable(9, 1, "B", "B", "B"); }},
        {"Histogram dialog into D", Source::Deep, [](CImageAutomation*) {
             CHistogramDialog d(*Active());
             EXPECT_EQ(d.Prepare(), 0);
             // Typed in lower case on purpose: the recorded call is expected to name the column
             // "D".
             d.ColumnEdit()->setText("d");
             return d.OnSave() == 0 ? 0 : -1;
         }},
        {"Histogram Stretch dialog", Source::Rgb, [](CImageAutomation*) {
             CHistoStretchDialog d(*Active());
             EXPECT_EQ(d.Prepare(), 0);
             d.show();
             // Fills in the limits from the image first, then the fourth edit is overwritten with
             // 200. The other way round, the 200 could be lost.
             d.OnMaximizeContrast();
             d.Edit(3)->setText("200");
             d.accept();
             int v[4];
             d.GetValues(v);
             // The dialog only supplies the four values. The stretch is done by this call, which
             // is also what returns the row's result.
             return Active()->StretchHistogram(v[0], v[1], v[2], v[3]);
         }},
        {"Lookup Tables dialog", Source::Grey, [](CImageAutomation*) {
             CLookupTableDialog d(CImageDoc::MainFrame());
             EXPECT_EQ(d.Prepare(*Active()), 0);
             // Button 6 and three cycles must come back in the script as the first two arguments
             // of ApplyLookupTable.
             d.Kinds()->button(6)->click();
             d.CyclesBox()->setValue(3);
             QTest::mouseClick(d.ApplyButton(), Qt::LeftButton);
             d.reject();
             // The remembered settings are reached through a static function and outlive the
             // dialog, so they are reset here and do not reach a later use.
             CLookupTableDialog::Remembered() = {};
             return 0;
         }},
    };
    std::vector<QString> files;
    for (std::size_t i = 0; i < rows.size(); ++i)
        files.push_back(WriteSource(dir, int(i), rows[i].source));

    replay::RecordOverImages(files, [&](std::size_t i, CImageAutomation* image) {
        SCOPED_TRACE(rows[i].name);
        // Cleared for each row, so the count below belongs to this row alone.
        prompter.shown.clear();
        ASSERT_EQ(rows[i].work(image), 0);
        // Only the dialog's Save confirms what it wrote.
        EXPECT_EQ(prompter.Texts().size(), QString(rows[i].name).startsWith("Histogram dialog") ? 1 : 0)
            << prompter.Texts().join(" | ").toStdString();
    });
    // The ASSERT in the lambda ends only that lambda, so a failed row has to be caught here before
    // its script is used.
    ASSERT_FALSE(HasFatalFailure());
    CRecorder::Instance().StopRecording();
    const QString script = CRecorder::Instance().Script();
    EXPECT_TRUE(script.contains(".SaveHistogram(\"D\")")) << script.toStdString();
    EXPECT_TRUE(script.contains(".ApplyLookupTable(6, 3, \"A\", \"A\", \"A\")")) << script.toStdString();
    EXPECT_TRUE(script.contains(".SaveHistogram(\"B\")")) << script.toStdString();
    EXPECT_FALSE(script.contains(".SaveHistogram(\"C\")")) << script.toStdString();
    const std::map<QString, Picture> recorded = OpenPictures(*app);
    const std::vector<QString> sheet = SheetColumns(*app);
    // No row creates a new image, so there is exactly one picture per file.
    ASSERT_EQ(recorded.size(), rows.size());
    ASSERT_EQ(sheet.size(), 6u);
    EXPECT_FALSE(sheet[1].isEmpty());
    EXPECT_FALSE(sheet[2].isEmpty());
    EXPECT_FALSE(sheet[3].isEmpty());
    // Every row but the saves changed its image.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The comparison is case-sensitive. "histogram into C" and the two "Histogram dialog" rows
        // are skipped, while "Histogram Stretch dialog" matches neither prefix and is still
        // checked.
        if (QString(rows[i].name).startsWith("histogram") || QString(rows[i].name).startsWith("Histogram dialog"))
            continue;
        KitBitmap source;
        ASSERT_EQ(KitLoadFile(files[i], source, 0, 4, 3), kit::Ok);
        const Picture& after = recorded.at(QFileInfo(files[i]).fileName());
        std::vector<KitColorRef> pixels;
        for (int y = 0; y < source.height; ++y)
            for (int x = 0; x < source.width; ++x)
                pixels.push_back(KitGetPixel(&source, y, x));
        // Either difference is enough, since a lookup table may leave the pixels alone and change
        // only the palette.
        EXPECT_TRUE(after.pixels != pixels || after.palette != source.palette) << rows[i].name;
    }

    ASSERT_NO_FATAL_FAILURE(ReplayInFreshProgram("intensity.bas", script, 60000));
    EXPECT_TRUE(prompter.Texts().isEmpty()) << prompter.Texts().join(" | ").toStdString();
    const std::map<QString, Picture> replayed = OpenPictures(*app);
    // With equal sizes, finding each recorded name among the replayed pictures also proves that
    // the replay opened nothing extra.
    ASSERT_EQ(replayed.size(), recorded.size());
    for (const auto& [name, picture] : recorded) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(replayed.count(name));
        // Equality covers the depth too; the separate check makes a failure show the two numbers.
        EXPECT_EQ(replayed.at(name).bpp, picture.bpp);
        EXPECT_TRUE(replayed.at(name) == picture);
    }
    // The 8-bit image's 256 rows in B come back as they were. The dialog wrote 4096
    // full-resolution rows of the deep-grey image into D; its recorded SaveHistogram writes
    // the 256 bins. The method itself records nothing, so C stays empty.
    const std::vector<QString> again = SheetColumns(*app);
    ASSERT_EQ(again.size(), 6u);
    EXPECT_EQ(again[1], sheet[1]);
    EXPECT_TRUE(again[2].isEmpty());
    EXPECT_NE(again[3], sheet[3]);
    EXPECT_EQ(again[3].count(' '), 256);
    EXPECT_EQ(sheet[3].count(' '), 4096);
}

} // namespace
