#pragma once
#include <QString>
#include <vector>

// The program's settings: 101 integer and 9 string options, each addressed by a fixed
// number, stored under its name in the settings group "Settings". The numbers never change.
enum class IntOpt : int {
    RestoreSession = 0,
    XYContinuous = 1,
    RetainCalibrations = 2,
    CursorWindowShape = 3,
    PlotRegression = 4,
    PlotGridLines = 5,
    PlotYVsRow = 6,
    PlotXColumn = 7,
    Plot0YColumn = 8,
    Plot1YColumn = 9,
    Plot2YColumn = 10,
    PlotSymbols = 11,
    PlotLines = 12,
    PlotXLogarithmic = 13,
    PlotYLogarithmic = 14,
    DisplayUnCal = 15,
    ClassTrainAStart = 16,
    ClassTrainAEnd = 17,
    ClassTrainBStart = 18,
    ClassTrainBEnd = 19,
    ClassTrainCStart = 20,
    ClassTrainCEnd = 21,
    ClassTrainDStart = 22,
    ClassTrainDEnd = 23,
    ClassTrainCUsed = 24,
    ClassTrainDUsed = 25,
    ClassFeature0 = 26,
    ClassFeature1 = 27,
    ClassFeature2 = 28,
    ClassFeat1Used = 29,
    ClassFeat2Used = 30,
    ClassDataStart = 31,
    ClassDataEnd = 32,
    ClassResultsCol = 33,
    SourceOverlay = 34,
    LabelingOverlay = 35,
    MajMinLabelOverlay = 36,
    DrawObjNumbers = 37,
    DrawMajMinAxes = 38,
    LineIntenWidth = 39,
    FloodDark = 40,
    FloodAbsolute = 41,
    FloodAutoLevel = 42,
    FloodManualLevel = 43,
    MergeDragDuringPaste = 44,
    GridSampling = 45,
    SamplingFrequency = 46,
    TrackingGridOriginX = 47,
    TrackingGridOriginY = 48,
    TrackingGridSpacingX = 49,
    TrackingGridSpacingY = 50,
    TrackingSpeed = 51,
    BlackOnWhite = 52,
    TrackingStability = 53,
    RedWeighting = 54,
    GreenWeighting = 55,
    BlueWeighting = 56,
    DefaultWidth = 57,
    DefaultHeight = 58,
    DefaultBPP = 59,
    ResizeType = 60,
    SnapWhenResize = 61,
    KitPalette = 62,
    NetscapePalette = 63,
    OrderedDither = 64,
    BackgroundRed = 65,
    BackgroundGreen = 66,
    BackgroundBlue = 67,
    Mode = 68,
    AnnotationTool = 69,
    TwainNative = 70,
    TwainUI = 71,
    TwainShowStatus = 72,
    TwainCacheSource = 73,
    LastOptionsTab = 74,
    MeasSortType = 75,
    FastPaint = 76,
    FavorBlack = 77,
    Dithering = 78,
    DisableDuringMacro = 79,
    EndMacroDialog = 80,
    CursorWindowSize = 81,
    PlotNumSeriesUsed = 82,
    TrackingQuckStart = 83,
    MarginLeft = 84,
    MarginTop = 85,
    MarginRight = 86,
    MarginBottom = 87,
    MessagesDuringPlayback = 88,
    FFTRealInputCol = 89,
    FFTRealOutputCol = 90,
    FFTImaginaryInputCol = 91,
    FFTImaginaryOutputCol = 92,
    FFTInverseFFT = 93,
    FFTWindowing = 94,
    FFTInputFormatReal = 95,
    FFTOutputFormatReal = 96,
    FFTWriteWindows = 97,
    FFTWindowCol = 98,
    FFTPhaseUseDegrees = 99,
    ConvertOnLoad = 100,
};
constexpr int kIntOptionCount = 101;

enum class StrOpt : int {
    ImageDirectory = 0,
    MacroDirectory = 1,
    WorksheetDirectory = 2,
    WorksheetFile = 3,
    MacroFile = 4,
    GraphLabel = 5,
    XAxisLabel = 6,
    YAxisLabel = 7,
    MeasurementsList = 8,
};
constexpr int kStringOptionCount = 9;

struct CIntOption {
    const char* name;
    int value;
    int def;
};

struct CStringOption {
    const char* name;
    QString value;
    QString def;
};

namespace OptionTable {
std::vector<CIntOption>& IntOptions();
std::vector<CStringOption>& StringOptions();

// Defines every option at its default, then loads the stored values.
void DefineOptions();
int LoadOptions();
// Writes every option; a failed write is reported once (kMsgOptionNotSaved) and the rest are
// still written. Returns 0 or kMsgOptionNotSaved.
int SaveOptions();
} // namespace OptionTable

inline int& Opt(IntOpt o) { return OptionTable::IntOptions()[std::size_t(o)].value; }
inline QString& Opt(StrOpt o) { return OptionTable::StringOptions()[std::size_t(o)].value; }
inline int OptDefault(IntOpt o) { return OptionTable::IntOptions()[std::size_t(o)].def; }

// For options used as an index or a count: the stored value when it lies in [lo, hi],
// else the default. The store itself stays raw, as the settings file may be edited by hand.
int OptClamped(IntOpt o, int lo, int hi);
// For options used as a size: the stored value held within [lo, hi], at the nearer bound.
int OptWithin(IntOpt o, int lo, int hi);
