/*
 * Draws the worksheet's data as a graph, in a window and on paper. PaintPlot does the drawing for
 * both: it takes the plot rectangle from PlotLayout, reads the series, derives the axis ranges
 * from them, and then paints title, grid, frame, axes and series, so that later layers cover
 * earlier ones. CPlotView calls it from paintEvent with the window's rectangle and from PrintTo
 * with the page's, looking up worksheet and options afresh each time. A click opens the Options
 * sheet and then asks for a repaint, which is how changed options reach the picture.
 */
#include "PlotView.h"

#include "PlotDoc.h"
#include "WorksheetDoc.h"

#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/OptionTable.h"
#include "core/Recorder.h"
#include "framework/ChildFrame.h"
#include "framework/CommandIds.h"
#include "framework/CommandRouter.h"
#include "framework/FrameworkHost.h"
#include "framework/MainFrame.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QPrinter>
#include <array>

namespace {

constexpr int kGraphPage = 2;
const QColor kFrameColour(0, 0, 128);
const QColor kTitleColour(128, 0, 0);
const QColor kMinorGridColour(192, 192, 192);
const QColor kMajorGridColour(128, 128, 128);

struct SeriesStyle {
    QColor colour;
    Qt::PenStyle line;
};
// PaintPlot indexes this with the series number and makes no check, so ReadSeries may deliver at
// most three series; a fourth needs an entry here first.
const std::array<SeriesStyle, 3> kSeries = {{{QColor(0, 0, 0), Qt::SolidLine},
                                             {QColor(128, 0, 0), Qt::DashLine},
                                             {QColor(0, 128, 128), Qt::DashDotLine}}};

// One repaint at a time, program-wide.
bool g_painting = false;

// %g keeps six significant digits and drops trailing zeros: 0.50 reads "0.5" and 1000000 reads
// "1e+06".
QString tickText(double v) { return QString::asprintf("%g", v); }

QFont makeFont(const QString& family, int pixels, bool bold)
{
    QFont f(family);
    // Qt refuses a pixel size of zero or less. A plot 10 pixels high asks for a title of 10 / 15 =
    // 0 pixels and gets 1.
    f.setPixelSize(std::max(1, pixels));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferQuality);
    return f;
}

// Text whose bottom-centre, top-centre or bottom-right sits at a point, as GDI aligns it.
enum class Anchor { BottomCentre, TopCentre, BottomRight };
void drawAnchored(QPainter& p, int x, int y, Anchor a, const QString& text)
{
    // Measured for the painter's own device and current font, so the caller sets the font first
    // and the same code fits screen and printer.
    const QFontMetrics fm(p.font(), p.device());
    // drawText clips to its rectangle, and the 2 spare pixels leave room at the sides. A text 38
    // wide gets w = 40, so centred on x = 100 it starts at 80.
    const int w = fm.horizontalAdvance(text) + 2, h = fm.height();
    QRect r;
    switch (a) {
    case Anchor::BottomCentre: r = QRect(x - w / 2, y - h, w, h); break;
    case Anchor::TopCentre: r = QRect(x - w / 2, y, w, h); break;
    case Anchor::BottomRight: r = QRect(x - w, y - h, w, h); break;
    }
    const int align = a == Anchor::TopCentre      ? Qt::AlignHCenter | Qt::AlignTop
                      : a == Anchor::BottomCentre ? Qt::AlignHCenter | Qt::AlignBottom
                                                  : Qt::AlignRight | Qt::AlignBottom;
    p.drawText(r, align, text);
}

// Marks are centred on the point and reach d pixels each way: with d = 3 the square is 7 pixels
// wide. Series 0 gets a square, 1 a diamond and any other a triangle. Pen and brush are the
// caller's.
void drawSymbol(QPainter& p, int series, int px, int py, int d)
{
    switch (series) {
    case 0: p.drawRect(QRect(px - d, py - d, 2 * d + 1, 2 * d + 1)); break;
    case 1: p.drawPolygon(QPolygon({QPoint(px, py - d), QPoint(px + d, py), QPoint(px, py + d), QPoint(px - d, py)})); break;
    default: p.drawPolygon(QPolygon({QPoint(px, py - d), QPoint(px + d, py + d), QPoint(px - d, py + d)})); break;
    }
}

} // namespace

PlotAppearance PlotAppearance::FromOptions()
{
    PlotAppearance a;
    a.lines = Opt(IntOpt::PlotLines) != 0;
    a.symbols = Opt(IntOpt::PlotSymbols) != 0;
    a.grid = Opt(IntOpt::PlotGridLines) != 0;
    a.title = Opt(StrOpt::GraphLabel);
    a.xLabel = Opt(StrOpt::XAxisLabel);
    a.yLabel = Opt(StrOpt::YAxisLabel);
    return a;
}

void PaintPlot(QPainter& p, const QRect& area, const CWorksheetCells* sheet, const PlotSettings& settings,
               const PlotAppearance& look, bool printing)
{
    // QRect's right and bottom are the last pixels inside, while PlotLayout gets the edges just
    // past them: a window 400 wide has right() = 399 and passes 400.
    const PlotRect plot = PlotLayout(area.left(), area.top(), area.right() + 1, area.bottom() + 1);
    // An area too small for any plot is left unpainted, before a scale is built over a width or
    // height of zero.
    if (plot.Width() <= 0 || plot.Height() <= 0)
        return;
    const auto series = ReadSeries(sheet, settings);
    AxisRange xa, ya;
    AxesFor(series, settings, &xa, &ya);
    const AxisScale xs(xa, plot.left, plot.Width(), false);
    // Pixel rows count downwards while values grow upwards, so the y scale starts from the bottom
    // edge, unlike the x scale, which starts from the left one.
    const AxisScale ys(ya, plot.bottom, plot.Height(), true);
    const int tick = TickLength(plot), d = SymbolSize(plot), charHeight = AxisCharHeight(plot);
    const int wide = printing ? 3 : 1;

    // Pens, fonts and brushes change throughout; the matching restore at the end hands the painter
    // back as it came.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBackgroundMode(Qt::TransparentMode);

    // Title.
    p.setFont(makeFont(QStringLiteral("Arial"), plot.Height() / 15, true));
    p.setPen(kTitleColour);
    const int titleHeight = QFontMetrics(p.font(), p.device()).height();
    // The title's lower edge lies half its height above the plot: with a height of 20 and plot.top
    // at 60 the text fills rows 30 to 50.
    drawAnchored(p, (plot.left + plot.right) / 2, plot.top - titleHeight / 2, Anchor::BottomCentre, look.title);

    // Grid.
    if (look.grid) {
        // Draws with whatever pen is set at the call. The minor lines go first, so that major
        // lines cover them where both meet.
        const auto lines = [&](const std::vector<double>& xv, const std::vector<double>& yv) {
            for (double v : xv) {
                const int px = xs.ToPixel(v);
                p.drawLine(px, plot.top, px, plot.bottom);
            }
            for (double v : yv) {
                const int py = ys.ToPixel(v);
                p.drawLine(plot.left, py, plot.right, py);
            }
        };
        p.setPen(QPen(kMinorGridColour, 1));
        lines(MinorGrid(xa), MinorGrid(ya));
        p.setPen(QPen(kMajorGridColour, wide));
        lines(MajorGrid(xa), MajorGrid(ya));
    }

    // Frame, ticks and labels.
    p.setPen(QPen(kFrameColour, 1));
    // Without this the frame's rectangle could be filled and hide the grid just drawn.
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(plot.left, plot.top, plot.Width(), plot.Height()));
    p.setFont(makeFont(QStringLiteral("Times New Roman"), charHeight, false));
    const QFontMetrics fm(p.font(), p.device());
    const int zeroHeight = fm.height();
    for (double v : TickValues(xa)) {
        const int px = xs.ToPixel(v);
        p.drawLine(px, plot.bottom, px, plot.bottom + tick);
        // The tick mark takes one tick length below the axis, and a gap of another keeps the
        // number clear of it.
        drawAnchored(p, px, plot.bottom + 2 * tick, Anchor::TopCentre, tickText(v));
    }
    drawAnchored(p, (plot.left + plot.right) / 2, plot.bottom + 2 * tick + zeroHeight, Anchor::TopCentre, look.xLabel);
    int widest = 0;
    for (double v : TickValues(ya)) {
        const int py = ys.ToPixel(v);
        p.drawLine(plot.left, py, plot.left - tick, py);
        const QString label = tickText(v);
        // Half a text height below the tick's row centres the number on it: at py = 100 and a
        // height of 12 it fills rows 94 to 106.
        drawAnchored(p, plot.left - 2 * tick, py + zeroHeight / 2, Anchor::BottomRight, label);
        widest = std::max(widest, fm.horizontalAdvance(label));
    }
    p.save();
    // The y label starts left of the widest tick number, so it can only be placed after the loop
    // above has measured them all.
    p.translate(plot.left - 2 * tick - widest, (plot.top + plot.bottom) / 2);
    // After this turn "up" for the text points left on the device, so BottomCentre puts the label
    // to the left of the origin, reading from bottom to top. The inner save and restore keep the
    // turn away from the series.
    p.rotate(-90);
    drawAnchored(p, 0, 0, Anchor::BottomCentre, look.yLabel);
    p.restore();

    // Series.
    for (size_t s = 0; s < series.size(); ++s) {
        const auto& points = series[s];
        if (points.empty())
            continue;
        const QPen pen(kSeries[s].colour, wide, kSeries[s].line);
        QPolygon drawn;
        // Points that fail IsPlottable are left out, not split on: the polyline joins the
        // neighbours on either side directly.
        for (const PlotPoint& pt : points)
            if (IsPlottable(pt, xa, ya))
                drawn << QPoint(xs.ToPixel(pt.x), ys.ToPixel(pt.y));
        if (look.lines && drawn.size() > 1) {
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(drawn);
        }
        if (look.symbols) {
            p.setPen(Qt::NoPen);
            p.setBrush(kSeries[s].colour);
            for (const QPoint& at : drawn)
                drawSymbol(p, int(s), at.x(), at.y(), d);
        }
        if (settings.regression) {
            // The fit gets the series' full point list and the axis ranges, not the filtered
            // polygon. It is drawn even with lines and symbols switched off, and always solid,
            // which sets it apart from a dashed series.
            const RegressionLine line = RegressionFor(points, xa, ya);
            p.setPen(QPen(kSeries[s].colour, wide, Qt::SolidLine));
            p.setBrush(Qt::NoBrush);
            // A vertical line has no y for each x, so it comes as a single x and is drawn over the
            // full height of the plot.
            if (line.vertical) {
                const int px = xs.ToPixel(line.x);
                p.drawLine(px, plot.top, px, plot.bottom);
            } else if (line.samples.size() > 1) {
                QPolygon fit;
                for (const PlotPoint& pt : line.samples)
                    fit << QPoint(xs.ToPixel(pt.x), ys.ToPixel(pt.y));
                p.drawPolyline(fit);
            }
        }
    }
    p.restore();
}

// Returned by reference so the caller can replace the function. The default does nothing while
// there is no host or main frame.
std::function<void(int)>& CPlotView::OptionsSheetOpener()
{
    static std::function<void(int)> open = [](int) {
        if (CFrameworkHost* app = FrameworkHost())
            if (CMainFrame* frame = app->MainFrame())
                frame->Router()->Execute(kCmdToolsOptions);
    };
    return open;
}

CPlotView::CPlotView(CDocument* doc, QWidget* parent) : CView(doc, parent)
{
    // PaintPlot never fills its background. Qt must therefore erase to the white palette colour
    // before each paint, or old drawing would show through.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setCursor(Qt::ArrowCursor);
    setMinimumSize(40, 40);
    OnCommand(kCmdFilePrint, [this] { OnFilePrint(true); });
    OnCommand(kCmdFilePrintDirect, [this] { OnFilePrint(false); });
}

void CPlotView::OnInitialUpdate()
{
    // A wide frame becomes a square of its height.
    if (CChildFrame* frame = GetParentFrame())
        if (frame->width() > frame->height())
            frame->resize(frame->height(), frame->height());
}

void CPlotView::resizeEvent(QResizeEvent* e)
{
    CView::resizeEvent(e);
    // Kept only for Plot(); PaintPlot works out its own layout from the rectangle it is given.
    m_rcPlot = PlotLayout(0, 0, width(), height());
}

void CPlotView::paintEvent(QPaintEvent*)
{
    // A repaint that arrives during another is dropped. The flag is cleared at the end only, so a
    // return added in between would have to clear it too, or no graph would paint again.
    if (g_painting)
        return;
    g_painting = true;
    if (auto* doc = qobject_cast<CPlotDoc*>(GetDocument()))
        doc->UpdateTitle();
    CFrameworkHost* app = FrameworkHost();
    // Without a host or an open worksheet this is null, and PaintPlot then shows empty axes.
    const CWorksheetCells* sheet = app ? qobject_cast<CWorksheetDoc*>(app->FindWorksheetDoc()) : nullptr;
    QPainter p(this);
    PaintPlot(p, rect(), sheet, PlotSettings::FromOptions(), PlotAppearance::FromOptions(), false);
    g_painting = false;
}

void CPlotView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) {
        if (OptionsSheetOpener())
            OptionsSheetOpener()(kGraphPage);
        update();
    }
    CView::mousePressEvent(e);
}

// Qt sends this in place of the second press, so a fast second click is handled like the first.
void CPlotView::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void CPlotView::PrintTo(QPrinter& printer)
{
    m_bPrinting = true;
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
    const UtilRect r = ComputePrintableRect(paper.width(), paper.height(), page.width(), page.height(),
                                            printer.logicalDpiX(), printer.logicalDpiY(), Opt(IntOpt::MarginLeft),
                                            Opt(IntOpt::MarginTop), Opt(IntOpt::MarginRight), Opt(IntOpt::MarginBottom));
    QPainter p;
    if (p.begin(&printer)) {
        CFrameworkHost* app = FrameworkHost();
        const CWorksheetCells* sheet = app ? qobject_cast<CWorksheetDoc*>(app->FindWorksheetDoc()) : nullptr;
        // Corners given to QRect are inclusive, so 1 comes off here and PaintPlot adds it back:
        // r.right = 2000 becomes 1999 and then 2000 again.
        const QRect area(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
        // While printing, Plot() tells the page's layout; the window's is put back below, even if
        // the printer could not be started.
        m_rcPlot = PlotLayout(r.left, r.top, r.right, r.bottom);
        PaintPlot(p, area, sheet, PlotSettings::FromOptions(), PlotAppearance::FromOptions(), true);
        p.end();
    }
    m_bPrinting = false;
    m_rcPlot = PlotLayout(0, 0, width(), height());
}

void CPlotView::OnFilePrint(bool withDialog)
{
    // Recorded before the dialog appears. A failure to record is reported but does not stop the
    // print.
    if (const int r = RecordCall(QStringLiteral("App"), QStringLiteral("PrintGraph")))
        ReportError(r);
    QPrinter& printer = ProgramPrinter();
    // With no dialog function installed, a print that wants the dialog ends here, just as when the
    // user cancels.
    if (withDialog && (!PrintDialogPrompt() || !PrintDialogPrompt()(printer, this)))
        return;
    PrintTo(printer);
}
