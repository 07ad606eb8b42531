// The worksheet and graph windows inside the started program.
#include "ShellFixture.h"

#include "framework/ChildFrame.h"
#include "framework/ObjectHandles.h"
#include "worksheet/PlotDoc.h"
#include "worksheet/PlotView.h"
#include "worksheet/WorksheetDoc.h"
#include "worksheet/WorksheetView.h"

#include <QEvent>
#include <QMdiArea>
#include <QTabBar>

namespace {

// Event filter that counts the paint events reaching the object it is installed on.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The comparison adds 1 for a paint event and 0 for any other. Returning false passes the
        // event on, so the watched view still paints normally.
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

class WorksheetWindowsTest : public ShellTest {};

TEST_F(WorksheetWindowsTest, TheTemplatesMakeTheWorksheetAndGraphWindows)
{
    auto* sheet = qobject_cast<CWorksheetDoc*>(app->GetWorksheetDoc());
    ASSERT_NE(sheet, nullptr);
    auto* view = qobject_cast<CWorksheetView*>(sheet->GetFirstView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Sheet()->Tabs()->count(), 2);
    EXPECT_EQ(view->Sheet()->Tabs()->tabText(0), "Data");

    // Set before the graph opens, because the title checked below is built from this label.
    Opt(StrOpt::GraphLabel) = "Areas";
    app->ShowGraph(true);
    auto* graph = qobject_cast<CPlotDoc*>(app->GetPlotDoc());
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetTitle(), "Graph -- Areas");
    ASSERT_NE(qobject_cast<CPlotView*>(graph->GetFirstView()), nullptr);
    app->ShowGraph(false);
    // The test looks for the missing document only after this call, so it does not demand that
    // ShowGraph(false) removes it at once.
    Flush();
    EXPECT_EQ(app->GetPlotDoc(), nullptr);
}

TEST_F(WorksheetWindowsTest, TheGraphRepaintsWhenTheDataSheetChanges)
{
    auto* sheet = qobject_cast<CWorksheetDoc*>(app->GetWorksheetDoc());
    ASSERT_NE(sheet, nullptr);
    app->ShowGraph(true);
    CView* graph = app->GetPlotDoc()->GetFirstView();
    ASSERT_NE(graph, nullptr);
    frame->show();
    Flush();
    PaintCounter counter;
    graph->installEventFilter(&counter);
    Flush();
    // Opening and showing the windows can paint the graph too, so the count restarts here and
    // covers only the cell change.
    counter.paints = 0;
    sheet->PutCellNumber(0, 0, 5);
    Flush();
    // Qt may merge or repeat repaints, so no exact number is expected.
    EXPECT_GT(counter.paints, 0);
    // The Statistics sheet is no data for the graph.
    counter.paints = 0;
    sheet->GetBook().setNumber(CWorksheetCells::kStatisticsSheet, 0, 0, 1);
    Flush();
    EXPECT_EQ(counter.paints, 0);
    graph->removeEventFilter(&counter);
}

} // namespace

namespace {

TEST_F(WorksheetWindowsTest, ShowRestoresTheWorksheetAndMakePermanentKeepsIt)
{
    auto* sheet = qobject_cast<CWorksheetDoc*>(app->GetWorksheetDoc());
    ASSERT_NE(sheet, nullptr);
    frame->show();
    CChildFrame* window = sheet->GetFirstView()->GetParentFrame();
    ASSERT_NE(window, nullptr);
    window->showMinimized();
    Flush();
    // Without this stop, the check after Show() could pass on a window that was never minimized.
    ASSERT_TRUE(window->isMinimized());
    EXPECT_EQ(sheet->Show(), 0);
    Flush();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), window);

    // The handle table is shared through Instance(), so it is cleared here and again at the end to
    // keep tests independent.
    CObjectHandles::Instance().Reset();
    CObjectHandles::Instance().Acquire(sheet, "client", true);
    ASSERT_TRUE(CObjectHandles::Instance().ClosesOnRelease(sheet));
    EXPECT_EQ(sheet->MakePermanent(), 0);
    EXPECT_FALSE(CObjectHandles::Instance().ClosesOnRelease(sheet));
    // This gives back the one handle acquired above; the document must outlive it because
    // MakePermanent() cleared close-on-release.
    CObjectHandles::Instance().Release(sheet, "client");
    Flush();
    EXPECT_EQ(app->FindWorksheetDoc(), sheet);
    CObjectHandles::Instance().Reset();
}

} // namespace
