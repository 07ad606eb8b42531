// The Application automation object: options behind its properties, its image, worksheet
// and measurement methods, what they record, and who keeps the documents it hands out.
#include "ApplicationFixture.h"

#include "app/Application.h"
#include "core/Recorder.h"
#include "core/StringTable.h"
#include "framework/ObjectHandles.h"

#include "analysis/Measurement.h"
#include "analysis/MeasurementCatalogue.h"
#include "basic/BasicHost.h"
#include "basic/MacroRunner.h"
#include "image/ImageAutomation.h"
#include "image/ImageDoc.h"
#include "kit/KitDlgOpenFile.h"
#include "worksheet/WorksheetDoc.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>

#include <QImage>
#include <QMetaProperty>
#include <QSignalSpy>
#include <climits>

namespace {

// One row of the property table. stored and read differ where a property counts from 1 and its
// option from 0: LabelingOverlay holds 4 and reads as 5.
struct PropertyCase {
    const char* property;
    IntOpt option;
    int stored;    // what the option holds
    int read;      // what the property gives
};

// In the order clients number them; the overlay properties count planes from 1, the
// tracking colour lives in an option of another name.
const PropertyCase kProperties[] = {
    {"CursorWindowShape", IntOpt::CursorWindowShape, 1, 1},
    {"XYContinuous", IntOpt::XYContinuous, 1, 1},
    {"PlotRegression", IntOpt::PlotRegression, 1, 1},
    {"PlotGridLines", IntOpt::PlotGridLines, 1, 1},
    {"PlotYVsRow", IntOpt::PlotYVsRow, 1, 1},
    {"PlotSymbols", IntOpt::PlotSymbols, 1, 1},
    {"PlotLines", IntOpt::PlotLines, 1, 1},
    {"PlotXLogarithmic", IntOpt::PlotXLogarithmic, 1, 1},
    {"PlotYLogarithmic", IntOpt::PlotYLogarithmic, 1, 1},
    {"SourceOverlay", IntOpt::SourceOverlay, 0, 1},
    {"LabelingOverlay", IntOpt::LabelingOverlay, 4, 5},
    {"MajMinLabelOverlay", IntOpt::MajMinLabelOverlay, 2, 3},
    {"DrawObjNumbers", IntOpt::DrawObjNumbers, 1, 1},
    {"DrawMajMinAxes", IntOpt::DrawMajMinAxes, 1, 1},
    {"LineIntenWidth", IntOpt::LineIntenWidth, 7, 7},
    {"GridSampling", IntOpt::GridSampling, 1, 1},
    {"SamplingFrequency", IntOpt::SamplingFrequency, 13, 13},
    {"TrackingGridOriginX", IntOpt::TrackingGridOriginX, -4, -4},
    {"TrackingGridOriginY", IntOpt::TrackingGridOriginY, 9, 9},
    {"TrackingGridSpacingX", IntOpt::TrackingGridSpacingX, 21, 21},
    {"TrackingGridSpacingY", IntOpt::TrackingGridSpacingY, 22, 22},
    {"TrackingSpeed", IntOpt::TrackingSpeed, 3, 3},
    {"TrackingBlackOnWhite", IntOpt::BlackOnWhite, 1, 1},
    {"TrackingStability", IntOpt::TrackingStability, 6, 6},
    {"RedWeighting", IntOpt::RedWeighting, 30, 30},
    {"GreenWeighting", IntOpt::GreenWeighting, 59, 59},
    {"BlueWeighting", IntOpt::BlueWeighting, 11, 11},
    {"DefaultWidth", IntOpt::DefaultWidth, 321, 321},
    {"DefaultHeight", IntOpt::DefaultHeight, 123, 123},
    {"DefaultBPP", IntOpt::DefaultBPP, 8, 8},
    {"SnapWhenResize", IntOpt::SnapWhenResize, 1, 1},
    {"BackgroundRed", IntOpt::BackgroundRed, 200, 200},
    {"BackgroundGreen", IntOpt::BackgroundGreen, 100, 100},
    {"BackgroundBlue", IntOpt::BackgroundBlue, 50, 50},
    {"TwainNative", IntOpt::TwainNative, 1, 1},
    {"TwainUI", IntOpt::TwainUI, 1, 1},
    {"TwainShowStatus", IntOpt::TwainShowStatus, 1, 1},
    {"FastPaint", IntOpt::FastPaint, 1, 1},
    {"FavorBlack", IntOpt::FavorBlack, 1, 1},
    {"Dithering", IntOpt::Dithering, 1, 1},
    {"CursorWindowSize", IntOpt::CursorWindowSize, 5, 5},
    {"PlotNumSeriesUsed", IntOpt::PlotNumSeriesUsed, 2, 2},
    {"MarginLeft", IntOpt::MarginLeft, 1250, 1250},
    {"MarginTop", IntOpt::MarginTop, 500, 500},
    {"MarginRight", IntOpt::MarginRight, 750, 750},
    {"MarginBottom", IntOpt::MarginBottom, 1000, 1000},
    {"RetainCalibrations", IntOpt::RetainCalibrations, 1, 1},
    {"MessagesDuringPlayback", IntOpt::MessagesDuringPlayback, 1, 1},
};

// Writes a filled PNG and gives its path. The first changedPixels pixels, taken row by row, get
// another colour: with w = 8, i = 9 lands on x 1, y 1. changedPixels must not exceed w * h. PNG is
// lossless, so Compare later finds exactly that number of differences, provided fill is not (1, 2,
// 3).
QString WritePng(const QString& dir, const QString& name, int w, int h, QRgb fill, int changedPixels = 0)
{
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(fill);
    for (int i = 0; i < changedPixels; ++i)
        img.setPixel(i % w, i / w, qRgb(1, 2, 3));
    const QString path = dir + "/" + name;
    img.save(path, "PNG");
    return path;
}

// Adds macro running to the fixture. Tests call methods either on CApplication::Instance() or on
// macroApp, whose handles belong to kMacroHolder and can be let go with ReleaseHolder, as at the
// end of a macro.
class ApplicationTest : public ApplicationFixture {
protected:
    int ImageCount() { return app->GetImageDocCount(); }
    // Runs a macro to its end: the runtime error it met as "line: text", else an empty text.
    QString RunToEnd(const QString& code)
    {
        basic::MacroRunner runner;
        QObject key;
        // The spy is connected before start, so an end signalled early is still counted.
        QSignalSpy ended(&runner, &basic::MacroRunner::runEnded);
        QString error;
        // The lambda writes to a local by reference, which holds because the runner is destroyed
        // before this function's frame is gone. If several errors arrive, the last one is
        // returned.
        QObject::connect(&runner, &basic::MacroRunner::runError, [&](QObject*, int line, const QString& text) {
            error = QString::number(line) + ": " + text;
        });
        if (!runner.start(&key, code))
            return "did not start";
        // wait runs an event loop for up to five seconds and gives false on a timeout, so a macro
        // that hangs fails the test instead of blocking it.
        if (!ended.wait(5000))
            return "did not end";
        // Flushed before returning, so that callers look at the documents after the closing that
        // the end of the run set off.
        Flush();
        return error;
    }
};

// Walks the meta-object and kProperties side by side, so name, position, reading and writing are
// checked together. Adding, removing or moving a property needs the same change in the table.
TEST_F(ApplicationTest, PropertiesReadAndWriteTheirOptionsInDispatchOrder)
{
    const QMetaObject* meta = &CApplication::staticMetaObject;
    // propertyOffset skips the properties inherited from the base classes. The count must match
    // before the loop, or the positions would not line up and a new property could go unchecked.
    ASSERT_EQ(meta->propertyCount() - meta->propertyOffset(), int(std::size(kProperties)));
    CApplication a;
    for (std::size_t i = 0; i < std::size(kProperties); ++i) {
        const PropertyCase& c = kProperties[i];
        const QMetaProperty p = meta->property(meta->propertyOffset() + int(i));
        EXPECT_STREQ(p.name(), c.property) << "position " << i;
        Opt(c.option) = c.stored;
        EXPECT_EQ(p.read(&a).toInt(), c.read) << c.property;
        // 77 is none of the stored values in the table, so a write that did nothing would leave it
        // here and be caught below.
        Opt(c.option) = 77;
        // The write takes the value as a client sees it: 5 written to LabelingOverlay must leave 4
        // in the option.
        ASSERT_TRUE(p.write(&a, c.read)) << c.property;
        EXPECT_EQ(Opt(c.option), c.stored) << c.property;
    }
}

TEST_F(ApplicationTest, BooleanPropertiesStoreZeroOrOneAndOverlaysAreUnchecked)
{
    CApplication a;
    // Basic's True arrives as -1; the option keeps 1.
    a.setProperty("PlotLines", QVariant(-1).toBool());
    EXPECT_EQ(Opt(IntOpt::PlotLines), 1);
    // A value other than 0 or 1 can already be in the option; any such non-zero value has to read
    // as true.
    Opt(IntOpt::PlotLines) = 5;
    EXPECT_TRUE(a.property("PlotLines").toBool());
    a.setProperty("PlotLines", false);
    EXPECT_EQ(Opt(IntOpt::PlotLines), 0);
    // No range check: the readers clamp.
    a.setProperty("SourceOverlay", 9);
    // The overlay property subtracts one on writing, so 9 is stored as 8 and 0 as -1, with neither
    // refused.
    EXPECT_EQ(Opt(IntOpt::SourceOverlay), 8);
    a.setProperty("SourceOverlay", 0);
    EXPECT_EQ(Opt(IntOpt::SourceOverlay), -1);
    // One less than INT_MIN does not fit an int, so this pins down that writing and then reading
    // still gives the same number back.
    a.setProperty("SourceOverlay", INT_MIN);
    EXPECT_EQ(a.property("SourceOverlay").toInt(), INT_MIN);
}

TEST_F(ApplicationTest, SetCursorWidthStoresTheHalfWidthAndRefreshesTraceMode)
{
    // The expected values follow (width - 1) / 2, rounded toward zero: 2 gives 0, 3 gives 1 and 19
    // gives 9. For INT_MIN the result is that of a subtraction that does not overflow; one that
    // wrapped round would give a positive half width.
    const int cases[][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {19, 9}, {INT_MIN, -1073741824}, {INT_MAX, 1073741823}};
    for (const auto& c : cases) {
        EXPECT_EQ(CApplication::Instance().SetCursorWidth(c[0]), 0);
        EXPECT_EQ(Opt(IntOpt::CursorWindowSize), c[1]) << c[0];
    }
    int told = 0;
    app->mouseModeChanged = [&](int) { ++told; };
    app->SetMouseMode(3);
    // Cleared after entering mode 3, so that a notice from the mode change itself is not counted
    // with those of the cursor calls.
    told = 0;
    CApplication::Instance().SetRoundCursor();
    EXPECT_EQ(Opt(IntOpt::CursorWindowShape), 1);
    CApplication::Instance().SetSquareCursor();
    EXPECT_EQ(Opt(IntOpt::CursorWindowShape), 0);
    CApplication::Instance().SetCursorWidth(5);
    // Three calls were made in mode 3, round, square and width, and each one reported the mode
    // again.
    EXPECT_EQ(told, 3);
    // In mode 0 the same width call must stay silent; the counter is cleared once more after the
    // switch.
    app->SetMouseMode(0);
    told = 0;
    CApplication::Instance().SetCursorWidth(5);
    EXPECT_EQ(told, 0);
}

// Menu commands have to pass through the Application methods, since those do the recording. The
// option keeps the half width 9 while the script gets the full width 19, which is 2 * 9 + 1;
// played back, (19 - 1) / 2 gives 9 again.
TEST_F(ApplicationTest, MenuPenSizeAndShapeTakeTheApplicationRoad)
{
    CRecorder::Instance().StartRecording();
    router->Execute(6509);
    router->Execute(6601);
    EXPECT_EQ(Opt(IntOpt::CursorWindowSize), 9);
    EXPECT_EQ(Opt(IntOpt::CursorWindowShape), 1);
    EXPECT_TRUE(CRecorder::Instance().Script().contains("App.SetCursorWidth(19)"));
    EXPECT_TRUE(CRecorder::Instance().Script().contains("App.SetRoundCursor"));
}

// The second open returns the same document but gives it a fresh automation name. Both recorded
// lines therefore assign to names of their own, and a script that uses either variable refers to
// the one image.
TEST_F(ApplicationTest, OpenImageOfAnOpenPathReusesItUnderANewNameAndRecordsAgain)
{
    const QString path = WritePng(dir, "cells.png", 8, 6, qRgb(10, 20, 30));
    CRecorder::Instance().StartRecording();
    auto* first = CImageAutomation::DocumentOf(CApplication::Instance().OpenImage(path));
    ASSERT_TRUE(first);
    // Copied now because the next open renames the document; the first recorded line can be looked
    // up by this old name alone.
    const QString firstName = first->GetAutomationName();
    auto* second = CImageAutomation::DocumentOf(CApplication::Instance().OpenImage(path));
    EXPECT_EQ(second, first);
    EXPECT_EQ(ImageCount(), 1);
    EXPECT_NE(first->GetAutomationName(), firstName);
    const QString script = CRecorder::Instance().Script();
    EXPECT_EQ(script.count("App.OpenImage("), 2);
    EXPECT_TRUE(script.contains("Set " + firstName + " = App.OpenImage("));
    EXPECT_TRUE(script.contains("Set " + first->GetAutomationName() + " = App.OpenImage("));
    // Recording keeps what it opened.
    EXPECT_TRUE(first->IsPermanent());
}

// Answers the kit's open dialog: the file, or a cancel when `path` is empty.
class OpenDialogAnswer {
public:
    // Installs itself as the kit's dialog runner and keeps the runner it replaced. The lambda
    // captures this, so the object must stay where it was built and outlive any dialog it answers.
    explicit OpenDialogAnswer(const QString& path)
        : m_previous(KitSetDialogRunner([this, path](QDialog& d) {
              ++shown;
              // A cast to a reference throws if some other dialog turns up, so an unexpected one
              // cannot be answered by mistake.
              auto& open = dynamic_cast<CKitOpenFileDialog&>(d);
              // Read before a file is selected, so this is the folder the dialog started in, not
              // the one of the chosen file.
              folder = open.Files()->directory().absolutePath();
              if (path.isEmpty())
                  return int(QDialog::Rejected);
              open.Files()->selectFile(path);
              open.Inspect(path);
              // Clicking the button with the accept role takes the dialog's own way of accepting,
              // and d.result() then reports what the dialog decided.
              for (QAbstractButton* b : open.Files()->findChild<QDialogButtonBox*>()->buttons())
                  if (open.Files()->findChild<QDialogButtonBox*>()->buttonRole(b) == QDialogButtonBox::AcceptRole)
                      QTest::mouseClick(b, Qt::LeftButton);
              return d.result();
          }))
    {
    }
    // Puts the former runner back, so answers can follow one another in separate blocks.
    ~OpenDialogAnswer() { KitSetDialogRunner(std::move(m_previous)); }
    int shown = 0;
    QString folder;

private:
    KitDialogRunner m_previous;
};

// Runs the open command twice. A cancel must open no image; a choice must open the file, put it
// first in the recent list and store its folder.
TEST_F(ApplicationTest, OpenImageCommandOpensTheChosenFileIntoTheRecentList)
{
    const QString path = WritePng(dir, "picked.png", 6, 4, qRgb(3, 3, 3));
    // The option holds a closing separator, while the dialog reports its folder without one, hence
    // the comparison with plain dir.
    Opt(StrOpt::ImageDirectory) = dir + "/";
    {
        OpenDialogAnswer cancel{QString()};
        router->Execute(32771);
        EXPECT_EQ(cancel.shown, 1);
        EXPECT_EQ(cancel.folder, dir);
    }
    EXPECT_EQ(ImageCount(), 0);
    // Emptied so that the check at the end proves the chosen file set the folder, rather than
    // finding the value left from the cancelled round.
    Opt(StrOpt::ImageDirectory) = QString();
    {
        OpenDialogAnswer pick(path);
        router->Execute(32771);
    }
    ASSERT_EQ(ImageCount(), 1);
    EXPECT_EQ(app->GetImageDocAt(0)->GetPathName(), path);
    EXPECT_EQ(app->RecentFiles().At(0), path);
    EXPECT_EQ(Opt(StrOpt::ImageDirectory), dir + "/");
}

// The file is a single PNG image, yet the recorded call must repeat the arguments 3 and 4 as they
// were given.
TEST_F(ApplicationTest, OpenImageExOfALaterPageRecordsThatPage)
{
    const QString path = WritePng(dir, "one.png", 4, 4, qRgb(0, 0, 0));
    CRecorder::Instance().StartRecording();
    auto* doc = CImageAutomation::DocumentOf(CApplication::Instance().OpenImageEx(path, 3, 4));
    ASSERT_TRUE(doc);
    EXPECT_TRUE(CRecorder::Instance().Script().contains(
        "Set " + doc->GetAutomationName() + " = App.OpenImageEx(\"" + path + "\", 3, 4)"));
    // The page asked for holds for that open only.
    EXPECT_EQ(app->NextImagePage(), 1);
}

// A failed open must return null and leave no half-made document in the list.
TEST_F(ApplicationTest, OpenImageOfAMissingFileGivesNothing)
{
    EXPECT_EQ(CApplication::Instance().OpenImage(dir + "/none.png"), nullptr);
    EXPECT_EQ(ImageCount(), 0);
}

// Indexes below 1 fall back to the first image, but one past the end gives null: with two images
// open, 0, -5 and INT_MIN give the first and 3 gives nothing.
TEST_F(ApplicationTest, GetImageCountsFromOneAndGivesTheFirstForZero)
{
    const QString a = WritePng(dir, "a.png", 4, 4, qRgb(1, 1, 1));
    const QString b = WritePng(dir, "b.png", 4, 4, qRgb(2, 2, 2));
    QObject* first = CApplication::Instance().OpenImage(a);
    QObject* second = CApplication::Instance().OpenImage(b);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(macroApp.GetImage(1), first);
    EXPECT_EQ(macroApp.GetImage(2), second);
    EXPECT_EQ(macroApp.GetImage(0), first);
    EXPECT_EQ(macroApp.GetImage(-5), first);
    EXPECT_EQ(macroApp.GetImage(INT_MIN), first);
    EXPECT_EQ(macroApp.GetImage(3), nullptr);
}

// Image b differs from a in five pixels and c is one column wider. The results are 0 for equal
// images, 103 with the count in diff for differing pixels, and 104 for sizes that do not match.
TEST_F(ApplicationTest, CompareRecordsAndCountsDifferingPixels)
{
    const QString a = WritePng(dir, "a.png", 8, 8, qRgb(9, 9, 9));
    const QString b = WritePng(dir, "b.png", 8, 8, qRgb(9, 9, 9), 5);
    const QString c = WritePng(dir, "c.png", 9, 8, qRgb(9, 9, 9));
    QObject* ia = CApplication::Instance().OpenImage(a);
    QObject* ib = CApplication::Instance().OpenImage(b);
    QObject* ic = CApplication::Instance().OpenImage(c);
    ASSERT_TRUE(ia && ib && ic);
    CRecorder::Instance().StartRecording();
    int diff = -1;
    EXPECT_EQ(macroApp.Compare(ia, ia, diff), 0);
    EXPECT_EQ(macroApp.Compare(ia, ib, diff), 103);
    EXPECT_EQ(diff, 5);
    EXPECT_EQ(macroApp.Compare(ia, ic, diff), 104);
    // Each of the three comparisons was recorded, whatever its result.
    EXPECT_EQ(CRecorder::Instance().Script().count("App.Compare"), 3);
}

// Arguments are checked before anything is recorded or changed. A foreign QObject and a null
// pointer get the same code, 20403, in either argument position.
TEST_F(ApplicationTest, ImageArgumentsThatAreNoImagesAreRefusedUntouched)
{
    const QString a = WritePng(dir, "a.png", 4, 4, qRgb(1, 1, 1));
    QObject* image = CApplication::Instance().OpenImage(a);
    ASSERT_TRUE(image);
    QObject stranger;
    CRecorder::Instance().StartRecording();
    // Taken after recording has started, so anything the start itself writes to the script is
    // already part of the text compared.
    const QString before = CRecorder::Instance().Script();
    int diff = 0;
    EXPECT_EQ(macroApp.Compare(image, &stranger, diff), 20403);
    EXPECT_EQ(macroApp.Compare(nullptr, image, diff), 20403);
    EXPECT_EQ(macroApp.Combine(&stranger, image, 768), 20403);
    EXPECT_EQ(macroApp.ClearFieldEqualization(image, nullptr), 20403);
    EXPECT_EQ(CRecorder::Instance().Script(), before);
    EXPECT_FALSE(CImageAutomation::DocumentOf(image)->IsModified());
}

// The size comes from options set to unusual values, so a fixed default would be noticed. The
// recording writes CreateObject followed by MakePermanent, so the image made on playback also
// outlives its last reference.
TEST_F(ApplicationTest, NewImageTakesItsSizeFromTheOptions)
{
    Opt(IntOpt::DefaultWidth) = 17;
    Opt(IntOpt::DefaultHeight) = 9;
    Opt(IntOpt::DefaultBPP) = 24;
    CRecorder::Instance().StartRecording();
    auto* doc = CImageAutomation::DocumentOf(CApplication::Instance().NewImage());
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->GetWidth(), 17);
    EXPECT_EQ(doc->GetHeight(), 9);
    const QString script = CRecorder::Instance().Script();
    EXPECT_TRUE(script.contains("Set " + doc->GetAutomationName() + " = CreateObject(\"Velmora.Image\")"));
    EXPECT_TRUE(script.contains(doc->GetAutomationName() + ".MakePermanent"));
}

TEST_F(ApplicationTest, CollectMeasurementChecksNumberColumnAndClashes)
{
    MeasurementCatalogue& cat = TheMeasurementContext().Catalogue();
    // Starts with no measurement selected, because a column left assigned would count as a clash
    // further down.
    for (int i = 0; i < cat.Count(); ++i) {
        cat[i].selected = false;
        cat[i].column = -1;
    }
    EXPECT_EQ(macroApp.CollectMeasurement(55, "A"), 126);
    EXPECT_EQ(macroApp.CollectMeasurement(-1, "A"), 126);
    // IW is one column beyond the last one, IV. The refusal names the column in its message and
    // leaves the measurement unselected.
    EXPECT_EQ(macroApp.CollectMeasurement(0, "IW"), 2037);
    EXPECT_TRUE(prompter.shown.back().text.contains("'IW'"));
    EXPECT_FALSE(cat[0].selected);
    EXPECT_EQ(macroApp.CollectMeasurement(11, "C"), 0);
    EXPECT_TRUE(cat[11].selected);
    // Columns are kept counting from 0, so C becomes 2.
    EXPECT_EQ(cat[11].column, 2);
    // Column letters ignore case: "c" is the column that measurement 11 already holds, so 12 is
    // refused and stays unselected.
    EXPECT_EQ(macroApp.CollectMeasurement(12, "c"), 20545);
    EXPECT_FALSE(cat[12].selected);
    // The option text must follow the catalogue after each successful change, here after
    // collecting and again below after dropping the measurement.
    EXPECT_EQ(Opt(StrOpt::MeasurementsList), BuildAssignmentString(cat));
    EXPECT_TRUE(Opt(StrOpt::MeasurementsList).contains("3,"));
    EXPECT_EQ(macroApp.DoNotCollectMeasurement(11), 0);
    EXPECT_FALSE(cat[11].selected);
    // Dropping a measurement also frees its column; -1 stands for none.
    EXPECT_EQ(cat[11].column, -1);
    EXPECT_EQ(Opt(StrOpt::MeasurementsList), BuildAssignmentString(cat));
    EXPECT_EQ(macroApp.DoNotCollectMeasurement(55), 126);
}

TEST_F(ApplicationTest, GraphColumnsParseAndABadNameLeavesTheOption)
{
    EXPECT_EQ(macroApp.SetGraphXColumn("B"), 0);
    EXPECT_EQ(Opt(IntOpt::PlotXColumn), 1);
    EXPECT_EQ(macroApp.SetGraphYColumn3("iv"), 0);
    // IV works out as 9 * 26 + 22 = 256, which is 255 when counting from 0. SetGraphYColumn3
    // stores it in Plot2YColumn.
    EXPECT_EQ(Opt(IntOpt::Plot2YColumn), 255);
    // A name that does not parse gives 2037, and the 1 stored for B stays in place.
    EXPECT_EQ(macroApp.SetGraphXColumn("1x"), 2037);
    EXPECT_EQ(Opt(IntOpt::PlotXColumn), 1);
    macroApp.SetGraphLabel("Areas");
    macroApp.SetXAxisLabel("x");
    macroApp.SetYAxisLabel("y");
    EXPECT_EQ(Opt(StrOpt::GraphLabel), "Areas");
    EXPECT_EQ(Opt(StrOpt::XAxisLabel), "x");
    EXPECT_EQ(Opt(StrOpt::YAxisLabel), "y");
}

// Unsaved data blocks a new sheet: the call returns null, shows message 123 and leaves the old
// sheet open. Once the flag is cleared, the same call replaces the sheet without asking.
TEST_F(ApplicationTest, NewWorksheetRefusesAModifiedSheetAndClosesAnUnmodifiedOne)
{
    CDocument* sheet = app->GetWorksheetDoc();
    ASSERT_TRUE(sheet);
    sheet->SetModifiedFlag(true);
    EXPECT_EQ(macroApp.NewWorksheet(), nullptr);
    EXPECT_EQ(prompter.shown.back().text, StringTable::Get(123));
    EXPECT_EQ(app->FindWorksheetDoc(), sheet);

    sheet->SetModifiedFlag(false);
    // The refusal above has already shown a message, so the silent path is checked against this
    // count and not against an empty list.
    const std::size_t shown = prompter.shown.size();
    // Closing may delete the old sheet. The QPointer then turns null, which makes the checks below
    // valid whether it is deleted or still closing.
    QPointer<CDocument> old = sheet;
    QObject* fresh = macroApp.NewWorksheet();
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, old.data());
    EXPECT_TRUE(!old || old->IsClosing());
    EXPECT_EQ(prompter.shown.size(), shown);
}

// Unlike OpenImage, which gives null for a missing file, this yields a usable sheet. Its path
// stays empty, so the sheet is not tied to the name that failed.
TEST_F(ApplicationTest, OpenWorksheetOfABadPathGivesANewEmptySheet)
{
    QObject* sheet = macroApp.OpenWorksheet(dir + "/missing.xls");
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(qobject_cast<CWorksheetDoc*>(sheet));
    EXPECT_TRUE(qobject_cast<CDocument*>(sheet)->GetPathName().isEmpty());
}

// RunMacro hands on the result of the runMacroFile hook unchanged. Stubs stand in for it here, so
// neither path has to exist.
TEST_F(ApplicationTest, RunMacroOfAFileThatDoesNotOpenGives15010)
{
    app->runMacroFile = [](const QString&) { return 15010; };
    EXPECT_EQ(macroApp.RunMacro(dir + "/none.bas"), 15010);
    app->runMacroFile = [](const QString&) { return 0; };
    EXPECT_EQ(macroApp.RunMacro(dir + "/some.bas"), 0);
    app->runMacroFile = {};
}

TEST_F(ApplicationTest, ExeFolderEndsInASeparatorAndNoOpsGiveZero)
{
    EXPECT_TRUE(macroApp.GetExeFileDirectory().endsWith('/'));
    EXPECT_EQ(macroApp.PostKeys("abc"), 0);
    EXPECT_EQ(macroApp.Test(5), 0);
}

TEST_F(ApplicationTest, PrintGraphWithoutAGraphLeavesNone)
{
    // Set before PrintGraph is called, since that call may create a graph from this template.
    UseFakes<FakeDoc>(app->GraphTemplate());
    ASSERT_EQ(app->GetPlotDoc(), nullptr);
    EXPECT_EQ(macroApp.PrintGraph(), 0);
    Flush();
    CDocument* graph = app->GetPlotDoc();
    // A graph made just for printing may be deleted or still be closing at this point; one left
    // open would fail.
    EXPECT_TRUE(!graph || graph->IsClosing());
}

// ---- lifetime ----

TEST_F(ApplicationTest, ACreatedImageClosesWithItsLastReferenceUnlessPermanent)
{
    CObjectHandles& handles = CObjectHandles::Instance();
    // No recording is running, so NewImage does not make these images permanent and the handle
    // alone keeps them open.
    QPointer<CImageDoc> loose = CImageAutomation::DocumentOf(macroApp.NewImage());
    QPointer<CImageDoc> kept = CImageAutomation::DocumentOf(macroApp.NewImage());
    ASSERT_TRUE(loose && kept);
    kept->MakePermanent();
    EXPECT_EQ(handles.Count(loose), 1);
    // Releases what the macro holder has, as the end of a macro would. loose loses its single
    // reference and closes; kept loses its reference too, but permanence holds it open.
    handles.ReleaseHolder(CObjectHandles::kMacroHolder);
    Flush();
    EXPECT_TRUE(!loose || loose->IsClosing());
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->IsClosing());
}

TEST_F(ApplicationTest, AnImageTheUserHadOpenNeverClosesOnRelease)
{
    const QString path = WritePng(dir, "mine.png", 4, 4, qRgb(5, 5, 5));
    // Opened through the program and not through macroApp, so the document exists before any macro
    // handle does.
    QPointer<CDocument> mine = app->openImage(path);
    ASSERT_TRUE(mine);
    EXPECT_EQ(macroApp.OpenImage(path), mine->AutomationObject());
    EXPECT_EQ(macroApp.GetImage(1), mine->AutomationObject());
    // OpenImage and GetImage each added a reference to the same document, which makes two.
    // Dropping both must not close it, because the macro did not create it.
    EXPECT_EQ(CObjectHandles::Instance().Count(mine), 2);
    CObjectHandles::Instance().ReleaseHolder(CObjectHandles::kMacroHolder);
    Flush();
    ASSERT_TRUE(mine);
    EXPECT_FALSE(mine->IsClosing());
}

TEST_F(ApplicationTest, GetWorksheetOfAnOpenSheetKeepsTheUsersData)
{
    QPointer<CDocument> sheet = app->GetWorksheetDoc();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(macroApp.GetWorksheet(), sheet.data());
    // Whether a release closes the sheet depends on who brought it into being; this one was there
    // before the macro asked for it.
    EXPECT_FALSE(CObjectHandles::Instance().ClosesOnRelease(sheet));
    CObjectHandles::Instance().ReleaseHolder(CObjectHandles::kMacroHolder);
    Flush();
    EXPECT_TRUE(sheet && !sheet->IsClosing());

    // One the macro made closes with the macro unless it holds data.
    sheet->OnCloseDocument();
    Flush();
    QPointer<CDocument> made = qobject_cast<CDocument*>(macroApp.GetWorksheet());
    ASSERT_TRUE(made);
    EXPECT_TRUE(CObjectHandles::Instance().ClosesOnRelease(made));
    made->SetModifiedFlag(true);
    // The answer is worked out when asked, not fixed at creation: setting the modified flag
    // protects the sheet and clearing it makes the sheet closable again.
    EXPECT_FALSE(CObjectHandles::Instance().ClosesOnRelease(made));
    made->SetModifiedFlag(false);
    CObjectHandles::Instance().ReleaseHolder(CObjectHandles::kMacroHolder);
    Flush();
    EXPECT_TRUE(!made || made->IsClosing());
}

TEST_F(ApplicationTest, AMacroRunLetsGoOfItsObjectsWhenItEnds)
{
    RegisterAutomationProgIds();
    bool known = false;
    // Program ids are matched without regard to case, and known reports that the id was found.
    EXPECT_TRUE(qobject_cast<CApplication*>(basic::ProgIds::Create("velmora.APPLICATION", &known)));
    EXPECT_TRUE(known);

    // Four images are made. Kept survives through MakePermanent and Seen because it was shown;
    // Loose and Unseen have only the macro's references and close when the run ends.
    EXPECT_EQ(RunToEnd("Sub Main\r\n"
                       "Set App = CreateObject(\"Velmora.Application\")\r\n"
                       "Set Loose = App.NewImage\r\n"
                       "Set Kept = CreateObject(\"Velmora.Image\")\r\n"
                       "Kept.MakePermanent\r\n"
                       "Set Seen = CreateObject(\"Velmora.Image\")\r\n"
                       "Seen.Show\r\n"
                       "Set Unseen = CreateObject(\"Velmora.Image\")\r\n"
                       "End Sub\r\n"),
              QString());
    int open = 0;
    // A document on its way out can still be in the template's list, so those already closing are
    // left out of the count.
    for (CDocument* d : app->ImageTemplate()->Documents())
        open += d->IsClosing() ? 0 : 1;
    ASSERT_EQ(open, 2);
    auto* kept = qobject_cast<CImageDoc*>(app->GetImageDocAt(0));
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->IsPermanent());
    auto* seen = qobject_cast<CImageDoc*>(app->GetImageDocAt(1));
    ASSERT_TRUE(seen);
    // Showing an image keeps it open without making it permanent, so the two reasons for surviving
    // stay distinct.
    EXPECT_FALSE(seen->IsPermanent());
    EXPECT_FALSE(CObjectHandles::Instance().AnyHeld());
}

TEST_F(ApplicationTest, AMacroWorksOnTheWorksheetsSpreadsheet)
{
    RegisterAutomationProgIds();
    ASSERT_FALSE(app->FindWorksheetDoc());
    // Macro calls take row then column, counting from 1, while the checks below take column then
    // row, counting from 0: SetNumber(2, 1, ...) is read back with GetCellNumber(0, 1).
    EXPECT_EQ(RunToEnd("Sub Main\r\n"
                       "Set App = CreateObject(\"Velmora.Application\")\r\n"
                       "Set Sheet = App.GetWorksheetDataSheet\r\n"
                       "r = Sheet.SetNumber(1, 1, 2.5)\r\n"
                       "r = Sheet.SetText(1, 2, \"label\")\r\n"
                       "r = Sheet.SetNumber(2, 1, Sheet.GetNumber(1, 1) * 2)\r\n"
                       "r = Sheet.SetText(2, 2, Sheet.GetText(1, 2) & Sheet.GetCellType(1, 2))\r\n"
                       "r = Sheet.SetNumber(3, 1, Sheet.SetNumber(0, 1, 9))\r\n"
                       "r = Sheet.SetNumber(3, 2, Sheet.LastRow * 100 + Sheet.LastColumn)\r\n"
                       "Sheet.ActiveSheet = 2\r\n"
                       "End Sub\r\n"),
              QString());
    auto* ws = qobject_cast<CWorksheetDoc*>(app->FindWorksheetDoc());
    ASSERT_TRUE(ws) << "made for the macro, and kept for its data";
    EXPECT_EQ(ws->GetCellNumber(0, 0), 2.5);
    EXPECT_EQ(ws->GetCellNumber(0, 1), 5.0);
    // The text "label" joined with its cell type, 2.
    EXPECT_EQ(ws->GetCellText(1, 1), "label2");
    // Row 0 lies outside the sheet, so the inner SetNumber returned this error code, and the outer
    // call stored it as an ordinary number.
    EXPECT_EQ(ws->GetCellNumber(0, 2), 20491);
    // At that moment the last row was 3 and the last column 2, so 3 * 100 + 2.
    EXPECT_EQ(ws->GetCellNumber(1, 2), 302);
    EXPECT_EQ(ws->GetBook().activeSheet(), CWorksheetCells::kStatisticsSheet);
    EXPECT_TRUE(prompter.shown.empty());
}

// Closing a document outside the macro must also drop its handle. A later Release then reports
// false, and releasing the whole holder finds nothing left to close a second time.
TEST_F(ApplicationTest, ADocumentTheUserClosesLeavesNoDanglingHandle)
{
    QPointer<CDocument> doc = CDocument::FromAutomationObject(macroApp.NewImage());
    ASSERT_TRUE(doc);
    doc->OnCloseDocument();
    Flush();
    EXPECT_FALSE(CObjectHandles::Instance().AnyHeld());
    EXPECT_FALSE(CObjectHandles::Instance().Release(doc, CObjectHandles::kMacroHolder));
    CObjectHandles::Instance().ReleaseHolder(CObjectHandles::kMacroHolder);
}

} // namespace
