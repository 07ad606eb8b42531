// The worksheet window over a full Data sheet (16384 rows of 20 columns): a paint of the
// table scrolled to the middle, a switch to the Statistics sheet (all columns recomputed),
// the graph of three series of 16384 points with regression lines, and the printout of the
// whole sheet to PDF.
#include "core/OptionTable.h"
#include "worksheet/PlotView.h"
#include "worksheet/WorksheetDoc.h"
#include "worksheet/WorksheetView.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTabBar>
#include <QTableView>
#include <memory>

namespace {

constexpr int kColumns = 20;

struct Window {
    std::unique_ptr<CWorksheetDoc> doc;
    std::unique_ptr<CWorksheetView> view;
};

Window& window()
{
    // Built on the first call and shared by the benchmarks, which call this before their timed
    // loops, so filling the 20 x 16384 cells falls in no measured time.
    static Window w;
    if (!w.doc) {
        OptionTable::DefineOptions();
        w.doc = std::make_unique<CWorksheetDoc>();
        w.doc->columnLabels = [] { return std::vector<ColumnLabel>{}; };
        for (int c = 0; c < kColumns; ++c)
            for (int r = 0; r < SheetModel::kRows; ++r)
                w.doc->PutCellNumber(c, r, r * 0.25 + c);
        w.view = std::make_unique<CWorksheetView>(w.doc.get());
        w.view->resize(1600, 1000);
        w.view->show();
    }
    return w;
}

void BM_PaintTable(benchmark::State& state)
{
    Window& w = window();
    w.doc->GetBook().setActiveSheet(CWorksheetCells::kDataSheet);
    w.doc->GetBook().setTopRow(CWorksheetCells::kDataSheet, SheetModel::kRows / 2);
    QTableView* t = w.view->Sheet()->CurrentTable();
    // The image has the table's own size, so render paints the part that is scrolled into view and
    // not all 16384 rows.
    QImage img(t->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        t->render(&img);
        benchmark::DoNotOptimize(img.bits());
    }
}

void BM_SwitchToStatistics(benchmark::State& state)
{
    Window& w = window();
    for (auto _ : state) {
        w.view->Sheet()->Tabs()->setCurrentIndex(CWorksheetCells::kStatisticsSheet);
        // The tab bar does nothing when the index asked for is already current, so each pass has
        // to end on the Data sheet again. The clock stands still for that, and only the way to
        // Statistics counts.
        state.PauseTiming();
        w.view->Sheet()->Tabs()->setCurrentIndex(CWorksheetCells::kDataSheet);
        state.ResumeTiming();
    }
}

void BM_PaintGraph(benchmark::State& state)
{
    Window& w = window();
    PlotSettings settings;
    settings.seriesUsed = 3;
    settings.regression = true;
    PlotAppearance look;
    look.lines = look.symbols = look.grid = true;
    QImage img(1000, 1000, QImage::Format_RGB32);
    for (auto _ : state) {
        // Each pass paints on the same image, so the last graph is wiped first; the fill is part
        // of the measured time.
        img.fill(Qt::white);
        QPainter p(&img);
        PaintPlot(p, img.rect(), w.doc.get(), settings, look, false);
    }
}

void BM_PrintSheet(benchmark::State& state)
{
    Window& w = window();
    QTemporaryDir dir;
    int pages = 0;
    for (auto _ : state) {
        // The writer is made and destroyed within the pass, so opening and finishing the file are
        // timed too. Each pass writes over the same file, and the folder goes with dir.
        QPdfWriter pdf(dir.filePath("sheet.pdf"));
        pdf.setResolution(300);
        pages = PrintSheet(pdf, w.doc->GetBook(), CWorksheetCells::kDataSheet, w.view->PrintSettings());
    }
    state.counters["pages"] = pages;
}

} // namespace

BENCHMARK(BM_PrintSheet)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PaintTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchToStatistics)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PaintGraph)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, [] {
        // The view was built on a raw pointer to the document, so it goes first. Left to the
        // static's own destruction, both would live until after main has returned.
        window().view.reset();
        window().doc.reset();
    });
}
