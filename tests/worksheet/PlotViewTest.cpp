/*
 * Paints graphs and checks single pixels, then exercises the window around them. PlotViewTest
 * calls PaintPlot on an image with a worksheet document, and PlotWindowTest adds a graph document,
 * a frame and a view to test titles, commands, clicks and printing. Expected positions are
 * computed with ReadSeries, AxesFor, PlotLayout and AxisScale, so they follow changes in those
 * functions. Options and the static dialog hooks are shared state that the fixtures set up before
 * use.
 */
#include "RecordingScope.h"
#include "ReportingTest.h"
#include "TestSupport.h"

#include "worksheet/PlotDoc.h"
#include "worksheet/PlotView.h"
#include "worksheet/WorksheetDoc.h"

#include "core/OptionTable.h"
#include "framework/ChildFrame.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QTest>
#include <memory>

namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kFrame = qRgb(0, 0, 128);
const QRgb kSeries1 = qRgb(0, 0, 0);
const QRgb kSeries2 = qRgb(128, 0, 0);
const QRgb kSeries3 = qRgb(0, 128, 128);

class PlotViewTest : public ReportingTest {
protected:
    // Lines and grid start switched off, so a coloured pixel inside the frame can come from a
    // symbol alone. Tests switch on what they examine. Column 0 supplies x and columns 1 to 3 the
    // series, of which one is in use at first.
    void SetUp() override
    {
        ReportingTest::SetUp();
        OptionTable::DefineOptions();
        sheet = std::make_unique<CWorksheetDoc>();
        sheet->columnLabels = [] { return std::vector<ColumnLabel>{}; };
        look.symbols = true;
        look.lines = look.grid = false;
        settings.xColumn = 0;
        settings.yColumns[0] = 1;
        settings.yColumns[1] = 2;
        settings.yColumns[2] = 3;
        settings.seriesUsed = 1;
    }
    // Rows are overwritten from 0 downwards, and rows beyond the new values keep what they held.
    void column(int c, const std::vector<double>& values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            sheet->PutCellNumber(c, int(i), values[i]);
    }
    // Paints the graph of the worksheet (or none) into a white 400 x 400 image.
    QImage paint(bool withSheet = true, bool printing = false, int size = 400)
    {
        // This format has no transparency, so pixels read back with full alpha and compare
        // directly with the qRgb constants.
        QImage img(size, size, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        PaintPlot(p, img.rect(), withSheet ? sheet.get() : nullptr, settings, look, printing);
        return img;
    }
    // Where a value lands, as the graph maps it.
    QPoint at(double x, double y) const
    {
        // The axes are worked out from the current cells and settings, so the result is valid only
        // until these change. The layout is fixed at 400 x 400, so it does not apply to images of
        // another size.
        const auto series = ReadSeries(sheet.get(), settings);
        AxisRange xa, ya;
        AxesFor(series, settings, &xa, &ya);
        const PlotRect plot = PlotLayout(0, 0, 400, 400);
        return {AxisScale(xa, plot.left, plot.Width(), false).ToPixel(x),
                AxisScale(ya, plot.bottom, plot.Height(), true).ToPixel(y)};
    }

    std::unique_ptr<CWorksheetDoc> sheet;
    PlotSettings settings;
    PlotAppearance look;
};

TEST_F(PlotViewTest, WithoutAWorksheetOnlyTheFrameAndAxesAreDrawn)
{
    const QImage img = paint(false);
    const PlotRect plot = PlotLayout(0, 0, 400, 400);
    EXPECT_EQ(img.pixel(plot.left, plot.top), kFrame);
    EXPECT_EQ(img.pixel(plot.right, plot.bottom), kFrame);
    EXPECT_EQ(img.pixel(plot.right, (plot.top + plot.bottom) / 2), kFrame);
    // Inside the frame nothing at all.
    for (int y = plot.top + 1; y < plot.bottom; y += 3)
        for (int x = plot.left + 1; x < plot.right; x += 3)
            ASSERT_EQ(img.pixel(x, y), kWhite) << x << "," << y;
    // Ticks hang below the frame: 0..100 by 20 gives six.
    int ticks = 0;
    // Each matching pixel adds 1, so the count equals the number of ticks as long as a tick is one
    // pixel wide.
    for (int x = plot.left; x <= plot.right; ++x)
        ticks += img.pixel(x, plot.bottom + 2) == kFrame;
    EXPECT_EQ(ticks, 6);
}

TEST_F(PlotViewTest, SymbolsOfEachSeriesSitWhereTheirValuesMap)
{
    column(0, {1, 2, 3, 4, 5});
    column(1, {3, 5, 7, 9, 11});
    column(2, {1, 2, 3, 4, 5});
    column(3, {2, 2, 2, 2, 2});
    settings.seriesUsed = 7; // clamped to three
    const QImage img = paint();
    const QPoint p1 = at(3, 7), p2 = at(3, 3), p3 = at(5, 2);
    EXPECT_EQ(img.pixel(p1), kSeries1);
    EXPECT_EQ(img.pixel(p2), kSeries2);
    EXPECT_EQ(img.pixel(p3.x(), p3.y() + 1), kSeries3);
    // The square's corner is part of series 1's symbol; the diamond's is not.
    const int d = SymbolSize(PlotLayout(0, 0, 400, 400));
    // With a size of 1 the corner would touch the centre and could not tell a square from a
    // diamond.
    ASSERT_GT(d, 1);
    EXPECT_EQ(img.pixel(p1.x() + d, p1.y() + d), kSeries1);
    EXPECT_EQ(img.pixel(p2.x() + d, p2.y() + d), kWhite);
}

TEST_F(PlotViewTest, CellsWithoutANumberAreLeftOut)
{
    column(0, {1, 2, 3});
    column(1, {10, 20, 30});
    sheet->PutCellNumber(1, 1, std::nan(""));
    ASSERT_EQ(sheet->GetCellText(1, 1), "--");
    const QImage img = paint();
    EXPECT_EQ(img.pixel(at(1, 10)), kSeries1);
    EXPECT_EQ(img.pixel(at(3, 30)), kSeries1);
    // Had "--" been read as 0, the point (2, 0) would have joined the series and drawn its symbol
    // here.
    EXPECT_EQ(img.pixel(at(2, 0)), kWhite) << "-- plotted as 0";
}

TEST_F(PlotViewTest, RegressionLinesAreThreePixelsWideOnlyWhenPrinting)
{
    column(0, {1, 2, 3, 4, 5});
    // Equal y values make the fitted line horizontal, so the pixels directly above and below it
    // reveal its width. Symbols are off because one sits at (3, 5) and would cover them.
    column(1, {5, 5, 5, 5, 5});
    look.symbols = false;
    settings.regression = true;
    const QPoint mid = at(3, 5);
    const QImage screen = paint(true, false), printed = paint(true, true);
    EXPECT_EQ(screen.pixel(mid), kSeries1);
    EXPECT_EQ(printed.pixel(mid), kSeries1);
    EXPECT_EQ(screen.pixel(mid.x(), mid.y() + 1), kWhite);
    EXPECT_EQ(printed.pixel(mid.x(), mid.y() + 1), kSeries1);
    EXPECT_EQ(printed.pixel(mid.x(), mid.y() - 1), kSeries1);
}

TEST_F(PlotViewTest, AllXEqualDrawsAVerticalRegressionLine)
{
    column(0, {3, 3, 3});
    column(1, {1, 2, 4});
    look.symbols = false;
    settings.regression = true;
    const QImage img = paint();
    const PlotRect plot = PlotLayout(0, 0, 400, 400);
    // The line stands at the common x value and must run the full height of the plot, beyond the
    // data's range of 1 to 4.
    const int px = at(3, 1).x();
    for (int y = plot.top + 1; y < plot.bottom; y += 7)
        ASSERT_EQ(img.pixel(px, y), kSeries1) << y;
}

TEST_F(PlotViewTest, LinesJoinTheDrawnPointsInOrder)
{
    column(0, {1, 5});
    column(1, {1, 1});
    // Replaces both y values written just before, so the line has to lie at 2.
    column(1, {2, 2});
    look.symbols = false;
    look.lines = true;
    const QImage img = paint();
    const QPoint a = at(1, 2), b = at(5, 2);
    for (int x = a.x(); x <= b.x(); x += 5)
        ASSERT_EQ(img.pixel(x, a.y()), kSeries1) << x;
}

TEST_F(PlotViewTest, GridLinesLieUnderTheMajorTicks)
{
    look.grid = true;
    const QImage img = paint(false);
    const PlotRect plot = PlotLayout(0, 0, 400, 400);
    const AxisScale xs(EmptyAxis(false), plot.left, plot.Width(), false);
    const int y = plot.top + 5;
    EXPECT_EQ(img.pixel(xs.ToPixel(40), y), qRgb(128, 128, 128));
    // Minor lines divide the major step of 20 into ten, so 42 lies on one and 43 between two.
    EXPECT_EQ(img.pixel(xs.ToPixel(42), y), qRgb(192, 192, 192));
    EXPECT_EQ(img.pixel(xs.ToPixel(43), y), kWhite);
}

TEST_F(PlotViewTest, TinyAreasPaintWithoutHarm)
{
    column(0, {1, 2});
    column(1, {1, 2});
    settings.regression = true;
    look.grid = look.lines = true;
    // At these sizes the plot shrinks to under ten pixels. The point is that painting finishes;
    // the width check merely confirms that an image came back.
    for (int size : {1, 3, 12}) {
        SCOPED_TRACE(size);
        const QImage img = paint(true, false, size);
        EXPECT_EQ(img.width(), size);
    }
}

class PlotWindowTest : public PlotViewTest {
protected:
    // The hooks are static and outlive a test, so they are saved before a test replaces them. The
    // label is set before OnNewDocument because the title is formed from it. The frame starts
    // twice as wide as high for the test that expects it to become square.
    void SetUp() override
    {
        PlotViewTest::SetUp();
        savedOpener = CPlotView::OptionsSheetOpener();
        savedPrompt = CPlotView::PrintDialogPrompt();
        Opt(StrOpt::GraphLabel) = "Areas";
        doc = std::make_unique<CPlotDoc>();
        doc->OnNewDocument();
        frame = new CChildFrame;
        view = new CPlotView(doc.get());
        frame->setWidget(view);
        frame->resize(600, 300);
        frame->show();
    }
    // The frame goes before the document because the view inside it was built on that document.
    // The QPointer turns null if the frame is already gone, and deleting null does nothing.
    void TearDown() override
    {
        delete frame.data();
        doc.reset();
        CPlotView::OptionsSheetOpener() = savedOpener;
        CPlotView::PrintDialogPrompt() = savedPrompt;
        PlotViewTest::TearDown();
    }
    std::unique_ptr<CPlotDoc> doc;
    QPointer<CChildFrame> frame;
    CPlotView* view = nullptr;
    std::function<void(int)> savedOpener;
    std::function<bool(QPrinter&, QWidget*)> savedPrompt;
};

TEST_F(PlotWindowTest, TheDocumentIsTitledFromTheGraphLabelAndNeverSaves)
{
    EXPECT_EQ(doc->GetTitle(), "Graph -- Areas");
    // Both commands are present in the document's table, but their update handlers disable them.
    for (int id : {57603, 57604}) {
        const CCmdTarget::Entry* e = doc->FindCommand(id);
        ASSERT_NE(e, nullptr);
        CCmdUI ui(id);
        ASSERT_TRUE(e->update);
        e->update(ui);
        EXPECT_FALSE(ui.IsEnabled()) << id;
    }
    const QString path = testsupport::freshDir("plotdoc") + "/graph.dat";
    // Saving reports success without creating a file, so a caller sees no error.
    EXPECT_TRUE(doc->OnSaveDocument(path));
    EXPECT_FALSE(QFile::exists(path));
    Opt(StrOpt::GraphLabel) = "Lengths";
    // Grabbing the view makes it paint, and after that the document's title follows the changed
    // label.
    view->grab();
    EXPECT_EQ(doc->GetTitle(), "Graph -- Lengths");
}

TEST_F(PlotWindowTest, AWideFrameBecomesSquareAndTheWindowPaintsEmptyAxes)
{
    // Grid lines are turned off because one might cross the centre pixel that must be white.
    Opt(IntOpt::PlotGridLines) = 0;
    view->OnInitialUpdate();
    EXPECT_EQ(frame->width(), frame->height());
    const QImage img = view->grab().toImage();
    const PlotRect plot = PlotLayout(0, 0, view->width(), view->height());
    EXPECT_EQ(img.pixel(plot.left, plot.top), kFrame);
    EXPECT_EQ(img.pixel((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2), kWhite);
}

TEST_F(PlotWindowTest, ClicksOpenTheOptionsOnTheGraphPage)
{
    std::vector<int> pages;
    // The replacement records the requested page and opens nothing, so no dialog can block the
    // test.
    CPlotView::OptionsSheetOpener() = [&](int page) { pages.push_back(page); };
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(50, 50));
    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(50, 50));
    // A double click may cause more than one request, so three is a lower bound and not an exact
    // count.
    ASSERT_GE(pages.size(), 3u);
    for (int p : pages)
        EXPECT_EQ(p, 2);
}

TEST_F(PlotWindowTest, PrintingRecordsPrintGraphAndWritesAPage)
{
    QString script;
    const QString path = testsupport::freshDir("plotprint") + "/graph.pdf";
    int asked = 0;
    // Stands in for the print dialog: it directs the printer to a PDF file and returns true, as if
    // the user had accepted.
    CPlotView::PrintDialogPrompt() = [&](QPrinter& p, QWidget*) {
        ++asked;
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(path);
        return true;
    };
    {
        // The recorded text is fetched while the scope is still alive, and the block then ends the
        // recording before the checks.
        RecordingScope recording;
        view->OnFilePrint(true);
        script = recording.Recorded();
    }
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(script.contains("App.PrintGraph")) << script.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
    EXPECT_FALSE(view->IsPrinting());
    // Printing lays the plot out for the page. Afterwards the view must hold the window's layout
    // again.
    EXPECT_EQ(view->Plot().Width(), PlotLayout(0, 0, view->width(), view->height()).Width());
}

} // namespace
