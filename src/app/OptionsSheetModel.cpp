/*
 * Carries option values from the global option table into plain page structs that a dialog can
 * edit as text and flags, and back again. PageShown loads a page once and marks it; that mark
 * later decides whether Check looks at the page and whether Accept stores it, so a page never
 * opened keeps its options as they were. Accept runs Check first and then parses the same strings
 * again while storing, relying on that pass. The Set methods change the structs alone, and the
 * options follow at Accept.
 */
#include "OptionsSheetModel.h"

#include "analysis/ColumnNames.h"
#include "core/ErrorReport.h"
#include "core/MessageFormat.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "core/Prompter.h"
#include "core/StringTable.h"
#include "framework/FrameworkHost.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace {

using M = COptionsSheetModel;

// Index i means the same colour here, in general.background and in Field, so the three orders must
// change together.
constexpr IntOpt kBackground[3] = {IntOpt::BackgroundRed, IntOpt::BackgroundGreen, IntOpt::BackgroundBlue};
constexpr IntOpt kWeights[3] = {IntOpt::RedWeighting, IntOpt::GreenWeighting, IntOpt::BlueWeighting};
constexpr int kDefaultWeights[3] = {100, 130, 146};
// Paired by index with general.flags, in GeneralFlag order. A list that is too short still
// compiles and fills the rest with IntOpt's zero value, so a new flag needs its entry here as well
// as in the enum.
constexpr IntOpt kGeneralFlags[M::GeneralFlagCount] = {
    IntOpt::FastPaint,         IntOpt::FavorBlack,         IntOpt::Dithering,
    IntOpt::MergeDragDuringPaste, IntOpt::MessagesDuringPlayback, IntOpt::SnapWhenResize,
    IntOpt::RetainCalibrations, IntOpt::DisplayUnCal,      IntOpt::ConvertOnLoad,
};
// Position c is also graph.columns[c] and the field ColumnX + c.
constexpr IntOpt kColumns[4] = {IntOpt::PlotXColumn, IntOpt::Plot0YColumn, IntOpt::Plot1YColumn, IntOpt::Plot2YColumn};

// An integer as the dialog fields take it: blanks around, a sign, digits; nothing else.
std::optional<int> parseInt(const QString& text)
{
    // toInt clears ok on overflow as well as on bad text: " 12 " gives 12, while an empty field,
    // "1.5" and "3000000000" give no value.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// The position in kDepths, or -1 for a depth not listed: 8 gives 3, 24 gives 7, 15 gives -1.
int depthIndexOf(int bpp)
{
    const auto& d = M::kDepths;
    const auto it = std::find(d.begin(), d.end(), bpp);
    return it == d.end() ? -1 : int(it - d.begin());
}

// y3 counts only when y2 is set, so y3 alone still means one series.
int seriesUsed(const M::GraphValues& g) { return g.y2 ? (g.y3 ? 3 : 2) : 1; }

// Whether a column field is checked at all: X only for a plot against X, the series only
// when they are used.
bool columnChecked(const M::GraphValues& g, int column)
{
    switch (column) {
    case 0: return !g.yVsRow;
    // Checked in every case, because seriesUsed never falls below 1.
    case 1: return true;
    case 2: return seriesUsed(g) >= 2;
    default: return seriesUsed(g) == 3;
    }
}

} // namespace

int COptionsSheetModel::StartPage(int requested)
{
    // Any negative request reads the stored tab. The range test below covers both sources, so a
    // stored 5 and a requested 3 both open General.
    const int page = requested < 0 ? Opt(IntOpt::LastOptionsTab) : requested;
    return page >= 0 && page < PageCount ? page : General;
}

void COptionsSheetModel::Closed(int activePage) { Opt(IntOpt::LastOptionsTab) = activePage; }

void COptionsSheetModel::PageShown(int page)
{
    // Loading again on a later visit would overwrite what the user typed before switching pages.
    if (page < 0 || page >= PageCount || m_shown[std::size_t(page)])
        return;
    m_shown[std::size_t(page)] = true;
    load(page);
}

void COptionsSheetModel::load(int page)
{
    switch (page) {
    case General: {
        for (int i = 0; i < 3; ++i) {
            general.background[i] = QString::number(Opt(kBackground[i]));
            general.weights[i] = QString::number(Opt(kWeights[i]));
        }
        general.width = QString::number(Opt(IntOpt::DefaultWidth));
        general.height = QString::number(Opt(IntOpt::DefaultHeight));
        // A depth the list does not offer (a hand-edited file) shows the default one.
        general.depthIndex = depthIndexOf(Opt(IntOpt::DefaultBPP));
        // The default depth is looked up in the same list; max turns a second -1 into 0, so a load
        // leaves a valid list position.
        if (general.depthIndex < 0)
            general.depthIndex = std::max(depthIndexOf(OptDefault(IntOpt::DefaultBPP)), 0);
        for (int i = 0; i < GeneralFlagCount; ++i)
            general.flags[i] = Opt(kGeneralFlags[i]) != 0;
        break;
    }
    case Acquisitions:
        acquisitions.deviceUi = Opt(IntOpt::TwainUI) != 0;
        acquisitions.showStatus = Opt(IntOpt::TwainShowStatus) != 0;
        acquisitions.native = Opt(IntOpt::TwainNative) != 0;
        break;
    case Graph:
        for (int i = 0; i < 4; ++i)
            graph.columns[i] = ColumnLetters(Opt(kColumns[i]));
        // The stored count becomes two flags: 1 sets neither, 2 sets y2, 3 sets both. A load
        // therefore never gives y3 without y2.
        graph.y2 = Opt(IntOpt::PlotNumSeriesUsed) > 1;
        graph.y3 = Opt(IntOpt::PlotNumSeriesUsed) > 2;
        graph.yVsRow = Opt(IntOpt::PlotYVsRow) != 0;
        // Symbols are tested first, so a file with both symbols and lines off shows as LinesOnly,
        // and an accepted page then stores PlotLines as 1.
        graph.plotType = Opt(IntOpt::PlotSymbols) == 0 ? LinesOnly
                         : Opt(IntOpt::PlotLines) != 0 ? SymbolsAndLines
                                                        : SymbolsOnly;
        graph.regression = Opt(IntOpt::PlotRegression) != 0;
        graph.grid = Opt(IntOpt::PlotGridLines) != 0;
        graph.xLog = Opt(IntOpt::PlotXLogarithmic) != 0;
        graph.yLog = Opt(IntOpt::PlotYLogarithmic) != 0;
        graph.title = Opt(StrOpt::GraphLabel);
        graph.xTitle = Opt(StrOpt::XAxisLabel);
        graph.yTitle = Opt(StrOpt::YAxisLabel);
        break;
    default:
        break;
    }
}

void COptionsSheetModel::SetY2(bool on)
{
    graph.y2 = on;
    if (!on)
        graph.y3 = false;
}

void COptionsSheetModel::SetY3(bool on)
{
    graph.y3 = on;
    if (on)
        graph.y2 = true;
}

void COptionsSheetModel::SetWhiteBackground()
{
    for (QString& c : general.background)
        c = QStringLiteral("255");
}

void COptionsSheetModel::SetBlackBackground()
{
    for (QString& c : general.background)
        c = QStringLiteral("0");
}

void COptionsSheetModel::SetDefaultWeights()
{
    for (int i = 0; i < 3; ++i)
        general.weights[i] = QString::number(kDefaultWeights[i]);
}

// Goes through the fields in Field order and stops at the first bad one, so General's failures
// come before Graph's. A page not yet shown must be skipped: its strings are still empty and would
// not parse. Acquisitions holds flags alone and has nothing to refuse.
COptionsSheetModel::Failure COptionsSheetModel::Check() const
{
    if (WasShown(General)) {
        // Indexed by Field value, BackgroundRed (0) to NewHeight (7).
        const QString* ints[] = {&general.background[0], &general.background[1], &general.background[2],
                                 &general.weights[0],    &general.weights[1],    &general.weights[2],
                                 &general.width,         &general.height};
        for (int f = BackgroundRed; f <= NewHeight; ++f) {
            const std::optional<int> v = parseInt(*ints[f]);
            // The 0 to 255 range applies to the three background fields; for the others, parsing
            // is the whole test. 256 is refused as a background and passes as a weight.
            if (!v || (f <= BackgroundBlue && (*v < 0 || *v > 255)))
                return {General, Field(f)};
        }
    }
    if (WasShown(Graph))
        for (int c = 0; c < 4; ++c) {
            int error = 0;
            ParseColumnName(graph.columns[c], &error);
            if (error && columnChecked(graph, c))
                return {Graph, Field(ColumnX + c)};
        }
    return {};
}

// Failure names the field but not the reason, so the text is parsed again to find it. A background
// of "300" parses and gets the range message; "abc" gets the plain integer message.
void COptionsSheetModel::report(const Failure& f) const
{
    if (f.field >= ColumnX && f.field <= ColumnY3) {
        ReportErrorWithText(kMsgBadColumnName, graph.columns[f.field - ColumnX]);
        return;
    }
    // The data-exchange messages of a dialog field: a box, not an error report.
    const bool ranged = f.field <= BackgroundBlue && parseInt(general.background[f.field]).has_value();
    const QString text = ranged ? FormatMessageText(StringTable::Get(kMsgEnterIntegerRange), {0, 255})
                                : StringTable::Get(kMsgEnterInteger);
    Prompter().MessageBox(text, ErrorTitle(), CPrompter::Buttons::Ok, CPrompter::Icon::Warning, false);
}

int COptionsSheetModel::Accept(Failure* failure)
{
    const Failure f = Check();
    // Written on success too, with page -1, so a caller need not clear it first.
    if (failure)
        *failure = f;
    if (f.page >= 0) {
        report(f);
        return f.field >= ColumnX ? int(kMsgBadColumnName) : int(kMsgEnterInteger);
    }
    if (WasShown(General)) {
        for (int i = 0; i < 3; ++i) {
            // The dereference relies on Check having parsed these same strings just above.
            Opt(kBackground[i]) = *parseInt(general.background[i]);
            Opt(kWeights[i]) = *parseInt(general.weights[i]);
        }
        Opt(IntOpt::DefaultWidth) = *parseInt(general.width);
        Opt(IntOpt::DefaultHeight) = *parseInt(general.height);
        // The clamp keeps an index of -1, which a combo box without a selection reports, inside
        // the array.
        Opt(IntOpt::DefaultBPP) = kDepths[std::size_t(std::clamp(general.depthIndex, 0, int(kDepths.size()) - 1))];
        for (int i = 0; i < GeneralFlagCount; ++i)
            Opt(kGeneralFlags[i]) = general.flags[i] ? 1 : 0;
    }
    if (WasShown(Acquisitions)) {
        Opt(IntOpt::TwainUI) = acquisitions.deviceUi ? 1 : 0;
        Opt(IntOpt::TwainShowStatus) = acquisitions.showStatus ? 1 : 0;
        Opt(IntOpt::TwainNative) = acquisitions.native ? 1 : 0;
    }
    if (WasShown(Graph)) {
        Opt(IntOpt::PlotYVsRow) = graph.yVsRow ? 1 : 0;
        Opt(IntOpt::PlotNumSeriesUsed) = seriesUsed(graph);
        // A name that is not checked (X of a plot against the row, an unused series) is
        // kept as it parses.
        for (int c = 0; c < 4; ++c)
            Opt(kColumns[c]) = ParseColumnName(graph.columns[c], nullptr);
        Opt(IntOpt::PlotRegression) = graph.regression ? 1 : 0;
        Opt(IntOpt::PlotGridLines) = graph.grid ? 1 : 0;
        Opt(StrOpt::XAxisLabel) = graph.xTitle;
        Opt(IntOpt::PlotXLogarithmic) = graph.xLog ? 1 : 0;
        Opt(StrOpt::YAxisLabel) = graph.yTitle;
        Opt(IntOpt::PlotYLogarithmic) = graph.yLog ? 1 : 0;
        Opt(StrOpt::GraphLabel) = graph.title;
        // The type unfolds into two options: SymbolsOnly stores 1 and 0, LinesOnly 0 and 1,
        // SymbolsAndLines 1 and 1.
        Opt(IntOpt::PlotSymbols) = graph.plotType == LinesOnly ? 0 : 1;
        Opt(IntOpt::PlotLines) = graph.plotType == SymbolsOnly ? 0 : 1;
        // Comes after the last graph option is stored, so the repaint works from the complete new
        // set.
        if (CFrameworkHost* app = FrameworkHost())
            app->RedrawGraph();
    }
    return OptionTable::SaveOptions();
}
