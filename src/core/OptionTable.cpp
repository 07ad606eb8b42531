/*
 * Keeps the options in two in-memory lists whose positions are the IntOpt and StrOpt numbers.
 * DefineOptions fills them from the constant tables and then overlays the stored values through
 * LoadOptions; SaveOptions writes the lists back. DefineOptions has to run before the first Opt,
 * OptClamped or OptWithin, which index the lists without a bounds check. Loaded values are kept as
 * they are, and a range is applied only when a caller reads through OptClamped or OptWithin.
 */
#include "OptionTable.h"

#include "ErrorReport.h"
#include "MessageIds.h"
#include "Settings.h"
#include "StringTable.h"

#include <algorithm>

namespace {

struct IntRow {
    const char* name;
    int def;
};

// Row order must match IntOpt, since a row's position is the option's number: FloodAutoLevel is 42
// and so must be the 43rd row. The name is also the key in the settings, so respelling one, even
// an odd one, would lose the value stored under it. A missing row would still compile and leave a
// null name at the end.
const IntRow kIntRows[kIntOptionCount] = {
    {"RestoreSession", 1},
    {"XYContinuous", 0},
    {"RetainCalibrations", 1},
    {"CursorWindowShape", 1},
    {"PlotRegression", 0},
    {"PlotGridLines", 1},
    {"PlotYVsRow", 0},
    {"PlotXColumn", 1},
    {"Plot0YColumn", 2},
    {"Plot1YColumn", 3},
    {"Plot2YColumn", 4},
    {"PlotSymbols", 1},
    {"PlotLines", 1},
    {"PlotXLogarithmic", 0},
    {"PlotYLogarithmic", 0},
    {"DisplayUnCal", 0},
    {"ClassTrainAStart", 1},
    {"ClassTrainAEnd", 1},
    {"ClassTrainBStart", 2},
    {"ClassTrainBEnd", 2},
    {"ClassTrainCStart", 3},
    {"ClassTrainCEnd", 3},
    {"ClassTrainDStart", 4},
    {"ClassTrainDEnd", 4},
    {"ClassTrainCUsed", 0},
    {"ClassTrainDUsed", 0},
    {"ClassFeature0", 3},
    {"ClassFeature1", 4},
    {"ClassFeature2", 5},
    {"ClassFeat1Used", 0},
    {"ClassFeat2Used", 0},
    {"ClassDataStart", 1},
    {"ClassDataEnd", 2},
    {"ClassResultsCol", 26},
    {"SourceOverlay", 0},
    {"LabelingOverlay", 2},
    {"MajMinLabelOverlay", 3},
    {"DrawObjNumbers", 1},
    {"DrawMajMinAxes", 0},
    {"LineIntenWidth", 1},
    {"FloodDark", 1},
    {"FloodAbsolute", 0},
    {"FloodAutoLevel", 50},
    {"FloodManualLevel", 128},
    {"MergeDragDuringPaste", 0},
    {"GridSampling", 0},
    {"SamplingFrequency", 1},
    {"TrackingGridOriginX", 0},
    {"TrackingGridOriginY", 0},
    {"TrackingGridSpacingX", 10},
    {"TrackingGridSpacingY", 10},
    {"TrackingSpeed", 100},
    {"BlackOnWhite", 1},
    {"TrackingStability", 50},
    {"RedWeighting", 100},
    {"GreenWeighting", 130},
    {"BlueWeighting", 146},
    {"DefaultWidth", 128},
    {"DefaultHeight", 128},
    {"DefaultBPP", 8},
    {"ResizeType", 0},
    {"SnapWhenResize", 1},
    {"KitPalette", 0},
    {"NetscapePalette", 0},
    {"OrderedDither", 0},
    {"BackgroundRed", 255},
    {"BackgroundGreen", 255},
    {"BackgroundBlue", 255},
    {"Mode", 0},
    {"AnnotationTool", 0},
    {"TwainNative", 0},
    {"TwainUI", 1},
    {"TwainShowStatus", 1},
    {"TwainCacheSource", 0},
    {"LastOptionsTab", 1},
    {"MeasSortType", 0},
    {"FastPaint", 0},
    {"FavorBlack", 0},
    {"Dithering", 0},
    {"DisableDuringMacro", 0},
    {"EndMacroDialog", 0},
    {"CursorWindowSize", 0},
    {"PlotNumSeriesUsed", 1},
    {"TrackingQuckStart", 1},
    {"MarginLeft", 500},
    {"MarginTop", 500},
    {"MarginRight", 500},
    {"MarginBottom", 500},
    {"MessagesDuringPlayback", 1},
    {"FFTRealInputCol", 1},
    {"FFTRealOutputCol", 3},
    {"FFTImaginaryInputCol", 2},
    {"FFTImaginaryOutputCol", 4},
    {"FFTInverseFFT", 0},
    {"FFTWindowing", 0},
    {"FFTInputFormatReal", 1},
    {"FFTOutputFormatReal", 1},
    {"FFTWriteWindows", 0},
    {"FFTWindowCol", 5},
    {"FFTPhaseUseDegrees", 1},
    {"ConvertOnLoad", 0},
};

struct StrRow {
    const char* name;
    const char* def;
};

// The same order rule holds here, with StrOpt. The texts are read as UTF-8 when DefineOptions
// turns them into QStrings.
const StrRow kStrRows[kStringOptionCount] = {
    {"ImageDirectory", "Images"},
    {"MacroDirectory", "Macros"},
    {"WorksheetDirectory", "Worksheet"},
    {"WorksheetFile", ""},
    {"MacroFile", ""},
    {"GraphLabel", ""},
    {"XAxisLabel", "X"},
    {"YAxisLabel", "Y"},
    {"MeasurementsList", "x,x,1,2,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,"},
};

} // namespace

namespace OptionTable {

// The list is created on the first call and stays empty until DefineOptions fills it. Callers get
// the list itself, so what they change in it is what SaveOptions writes.
std::vector<CIntOption>& IntOptions()
{
    static std::vector<CIntOption> v;
    return v;
}

std::vector<CStringOption>& StringOptions()
{
    static std::vector<CStringOption> v;
    return v;
}

void DefineOptions()
{
    auto& ints = IntOptions();
    auto& strs = StringOptions();
    // Clearing lets this run again without doubling the rows, but references obtained earlier from
    // Opt are then no longer valid.
    ints.clear();
    strs.clear();
    for (const IntRow& r : kIntRows)
        ints.push_back({r.name, r.def, r.def});
    for (const StrRow& r : kStrRows) {
        QString def = QString::fromUtf8(r.def);
        strs.push_back({r.name, def, def});
    }
    // The graph title's default comes from a string that the table does not hold.
    strs[std::size_t(StrOpt::GraphLabel)].def = strs[std::size_t(StrOpt::GraphLabel)].value = StringTable::Get(20739);
    // Loading comes last because it hands def over as the fallback, which must be final by then,
    // GraphLabel's included.
    LoadOptions();
}

// Replaces each value and leaves def alone, so changes not yet saved are lost.
int LoadOptions()
{
    for (CIntOption& o : IntOptions())
        o.value = CSettings::GetInt(QString(), o.name, o.def);
    for (CStringOption& o : StringOptions())
        o.value = CSettings::GetString(QString(), o.name, o.def);
    return 0;
}

int SaveOptions()
{
    // One write of the file for all of them: a failure then says so once and leaves the
    // file as it was, none of the options half-written.
    CSettings::CBatch batch;
    for (const CIntOption& o : IntOptions())
        CSettings::WriteInt(QString(), o.name, o.value);
    for (const CStringOption& o : StringOptions())
        CSettings::WriteString(QString(), o.name, o.value);
    // The single writes are not checked; Commit alone decides whether the save succeeded.
    if (!batch.Commit())
        return ReportError(kMsgOptionNotSaved);
    return 0;
}

} // namespace OptionTable

int OptClamped(IntOpt o, int lo, int hi)
{
    const CIntOption& r = OptionTable::IntOptions()[std::size_t(o)];
    // Out of range means the default, not the nearer bound: FloodAutoLevel (default 50) stored as
    // 140 gives 50 for the range 0 to 100, where OptWithin gives 100. The default itself is not
    // checked against lo and hi.
    return (r.value >= lo && r.value <= hi) ? r.value : r.def;
}

// std::clamp needs lo <= hi.
int OptWithin(IntOpt o, int lo, int hi) { return std::clamp(Opt(o), lo, hi); }
