#pragma once
#include "PlotMath.h"

#include "framework/View.h"

#include <QRect>
#include <QString>
#include <functional>

class CDocument;
class QPainter;
class QPrinter;

// How the graph looks, from the options.
struct PlotAppearance {
    bool lines = false, symbols = true, grid = false;
    QString title, xLabel, yLabel;
    static PlotAppearance FromOptions();
};

// Paints the whole graph into `area`: title, grid, frame, axes with their labels and each
// series with its regression line, read from `sheet` (none: empty axes). Pens of series,
// regression and major grid are 3 pixels wide when printing.
void PaintPlot(QPainter& painter, const QRect& area, const CWorksheetCells* sheet, const PlotSettings& settings,
               const PlotAppearance& look, bool printing);

// The graph's window. It keeps no data: each repaint reads the worksheet's Data sheet.
class CPlotView : public CView {
    Q_OBJECT
public:
    explicit CPlotView(CDocument* doc, QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    // File, Print (with the dialog) and the print without one that PrintGraph sends.
    void OnFilePrint(bool withDialog);
    // Lays the graph out in the page's printable rectangle inside the margin options.
    void PrintTo(QPrinter& printer);
    bool IsPrinting() const { return m_bPrinting; }
    // The plot area of the window as the last layout left it.
    PlotRect Plot() const { return m_rcPlot; }

    // Opens the Options sheet on a page (the graph's is 2); replaced by tests.
    static std::function<void(int page)>& OptionsSheetOpener();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    bool m_bPrinting = false;
    PlotRect m_rcPlot;
};
