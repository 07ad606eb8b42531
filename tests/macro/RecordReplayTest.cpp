// Work done while recording replays in a fresh program to the same planes and values.
#include "MacroFixture.h"

#include "app/Application.h"
#include "basic/BasicValue.h"
#include "core/Recorder.h"
#include "image/ImageAutomation.h"
#include "image/ImageDoc.h"
#include "pixels/TeskOverlay.h"
#include "sheet/SheetModel.h"
#include "sheet/WorksheetFile.h"
#include "worksheet/WorksheetDoc.h"

#include <QImage>
#include <QPainter>
#include <vector>

namespace {

QVariant Longs(std::initializer_list<int> values) { return testsupport::LongArray(values); }

// Three bright objects on a dark ground, two of them touching diagonally into one.
QString MakeImage(const QString& dir)
{
    QImage img(64, 48, QImage::Format_RGB888);
    img.fill(QColor(10, 10, 10));
    QPainter p(&img);
    p.fillRect(4, 4, 10, 6, QColor(200, 200, 200));
    p.fillRect(30, 20, 3, 3, QColor(250, 250, 250));
    p.fillRect(33, 23, 3, 3, QColor(250, 250, 250));
    p.setBrush(QColor(180, 180, 180));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(50, 36), 6, 6);
    p.end();
    const QString path = dir + "/objects.png";
    EXPECT_TRUE(img.save(path));
    return path;
}

std::vector<std::uint8_t> PlaneBits(CImageDoc* doc, int plane)
{
    std::vector<std::uint8_t> bits;
    CTeskOverlay* o = doc->PlaneAt(plane);
    if (!o)
        return bits;
    for (int y = 0; y < doc->GetHeight(); ++y)
        for (int x = 0; x < doc->GetWidth(); ++x)
            bits.push_back(o->IsPixelSet(x, y) ? 1 : 0);
    return bits;
}

std::vector<double> Column(CWorksheetDoc* ws, const QString& column, int rows)
{
    std::vector<double> v;
    for (int r = 1; r <= rows; ++r)
        v.push_back(ws->GetCellValue(column, r));
    return v;
}

} // namespace

TEST_F(MacroTest, RecordedWorkReplaysInAFreshProgram)
{
    const QString image = MakeImage(dir);
    const QString saved = dir + "/results.xls";

    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    Flush();
    CApplication& a = CApplication::Instance();
    ASSERT_EQ(a.DoNotCollectMeasurement(2), 0);
    ASSERT_EQ(a.DoNotCollectMeasurement(3), 0);
    ASSERT_EQ(a.CollectMeasurement(11, "A"), 0);  // Area
    ASSERT_EQ(a.CollectMeasurement(33, "B"), 0);  // Perimeter
    auto* doc = qobject_cast<CImageAutomation*>(a.OpenImage(image));
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->IntensityThreshold(1, 1, Longs({128}), Longs({255})), 0);
    EXPECT_EQ(doc->MeasureObjects(1), 3);
    auto* ws = qobject_cast<CWorksheetDoc*>(a.GetWorksheet());
    ASSERT_TRUE(ws);
    // File, Save As from the menu, answered with an Excel 5 file.
    auto previousPrompt = CWorksheetDoc::SaveAsPrompt();
    CWorksheetDoc::SaveAsPrompt() = [&](const QString&, const QString&, const QString&, int* index) {
        *index = 1;
        return saved;
    };
    ws->OnFileSaveAs();
    CWorksheetDoc::SaveAsPrompt() = previousPrompt;
    ASSERT_TRUE(QFile::exists(saved));
    CRecorder::Instance().StopRecording();
    const QString script = CRecorder::Instance().Script();
    EXPECT_TRUE(script.contains("IntensityThreshold(")) << script.toStdString();
    EXPECT_TRUE(script.contains("MeasureObjects(1)")) << script.toStdString();
    EXPECT_TRUE(script.contains("Worksheet.SaveAs(")) << script.toStdString();

    const std::vector<std::uint8_t> plane = PlaneBits(&doc->Document(), 0);
    const std::vector<double> area = Column(ws, "A", 3), perimeter = Column(ws, "B", 3);
    ASSERT_EQ(plane.size(), 64u * 48u);
    EXPECT_GT(std::count(plane.begin(), plane.end(), 1), 60);
    EXPECT_DOUBLE_EQ(area[0], 60.0); // the 10 x 6 rectangle comes first in raster order

    // A fresh program, started by the same user (same settings), runs the recorded macro.
    const QString macro = WriteMacro("replay.bas", script);
    for (CDocument* d : app->DocManager().Documents()) {
        d->SetModifiedFlag(false);
        if (auto* m = qobject_cast<CMacroDoc*>(d); m && m->Editor())
            m->Editor()->document()->setModified(false);
    }
    app->DocManager().CloseAllDocuments();
    Flush();
    app->ExitInstance();
    app.reset();
    Flush();
    QFile::remove(saved);
    app = std::make_unique<CTeskApp>();
    MacroSupport::InstallDocuments(*app);
    ASSERT_TRUE(app->InitInstance({"tesk"}));
    MacroSupport::InstallHooks(*app);

    ASSERT_EQ(app->runMacroFile(macro), 0);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(prompter.Texts().filter("could not").isEmpty()) << prompter.Texts().join(" | ").toStdString();

    auto* again = qobject_cast<CImageDoc*>(app->FindOpenDocument(image));
    ASSERT_TRUE(again) << "the macro's image stays open";
    EXPECT_EQ(PlaneBits(again, 0), plane);
    auto* ws2 = qobject_cast<CWorksheetDoc*>(app->FindWorksheetDoc());
    ASSERT_TRUE(ws2);
    EXPECT_EQ(Column(ws2, "A", 3), area);
    EXPECT_EQ(Column(ws2, "B", 3), perimeter);
    EXPECT_TRUE(QFile::exists(saved));
}
