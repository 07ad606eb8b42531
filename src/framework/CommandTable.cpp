/*
 * Holds the fixed tables from which menus, shortcuts and toolbars take their commands, and derives
 * from them a sorted list of command ids. MainMenu, ExtraAccelerators and Toolbars each build
 * their table on the first call and hand out the same one afterwards, so callers share it
 * read-only. CCommandRouter::Action searches the first two for an action's text and keys.
 * AllCommandIds walks all three and adds the id ranges that the menu shows only in part. The
 * helpers libraryMacros and join serve toolbar rows whose buttons include a run of consecutive
 * ids.
 */
#include "CommandTable.h"

#include "CommandIds.h"

#include <algorithm>
#include <initializer_list>
#include <set>

namespace CommandTable {

namespace {
// A short alias keeps the separator rows narrow in the menu table. Such rows have a null text and
// null keys, so code that reads the table must expect both.
constexpr int S = kSeparator;
// The Standard bar's name has a string of its own; the other bars' names share their ids.
constexpr int kStandardBarName = 10003;

// The first `count` library macros, as toolbar buttons.
std::vector<int> libraryMacros(int count)
{
    // Each id is kCmdFirstLibraryMacro plus an offset, so the macros' ids must be consecutive: a
    // count of 3 gives the first id, the first + 1 and the first + 2. A count of 0 or less gives
    // an empty list. The count is not compared with kCmdLastLibraryMacro, so the caller must keep
    // it within the range.
    std::vector<int> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(kCmdFirstLibraryMacro + i);
    return ids;
}

// Puts the parts end to end in the order given and keeps repeats and 0 entries, since the result
// is a toolbar's button order as it stands. For example, {1, 0}, {5, 6} and {0, 9} give 1, 0, 5,
// 6, 0, 9. This lets a bar mix buttons written out by hand with a computed run from libraryMacros.
std::vector<int> join(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> all;
    // The parts are bound by reference because their ids are copied into the result anyway; an
    // empty part adds nothing.
    for (const std::vector<int>& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}
} // namespace

// The rows are a tree laid out flat: the first number is the depth, the second the command id. A
// row with id 0 is a heading that runs nothing, and the deeper rows after it are its content, up
// to the next row at its own depth or less. So {1, 0, "&New"} owns the three rows of depth 2 below
// it, and {1, 0, "&Open"} begins the next submenu. Moving a row or changing its depth can
// therefore put it in another menu.
const std::vector<MenuItem>& MainMenu()
{
    // Built once and kept until the program ends; the texts are string literals, so their pointers
    // last as long. Recent files and library macros have a row only for the first id of their
    // range, so code that needs the other ids must use the range constants. Pen sizes are written
    // out one by one: offset n from kCmdFirstPenSize stands for a window 2n + 1 on a side, so
    // offset 3 is 7x7 and has Alt+4.
    static const std::vector<MenuItem> menu = {
        {0, 0, "&File", nullptr},
        {1, 0, "&New", nullptr},
        {2, kCmdFileNewImage, "&Image", "Ctrl+N"},
        {2, kCmdFileNewMacro, "&Macro", nullptr},
        {2, kCmdFileNewWorksheet, "&Worksheet", nullptr},
        {1, 0, "&Open", nullptr},
        {2, kCmdFileOpenImage, "&Image...", "Ctrl+O"},
        {2, kCmdFileOpenMacro, "&Macro...", nullptr},
        {2, kCmdFileOpenWorksheet, "&Worksheet...", nullptr},
        {1, kCmdFileClose, "&Close", nullptr},
        {1, kCmdFileSave, "&Save", "Ctrl+S"},
        {1, kCmdFileSaveAs, "Save &As...", nullptr},
        {1, kCmdFileSaveAll, "Save A&ll", nullptr},
        {1, S, nullptr, nullptr},
        {1, kCmdFileAcquire, "Ac&quire...", "Ctrl+Q"},
        {1, kCmdFileSelectSource, "Select Sou&rce...", nullptr},
        {1, S, nullptr, nullptr},
        {1, kCmdFilePageSetup, "Page Set&up...", nullptr},
        {1, kCmdFilePrint, "&Print...", "Ctrl+P"},
        {1, kCmdFilePrintPreview, "Print Pre&view", nullptr},
        {1, S, nullptr, nullptr},
        {1, kCmdFirstRecentFile, "Recent File", nullptr},
        {1, S, nullptr, nullptr},
        {1, kCmdFileExit, "E&xit", "Alt+F4"},

        {0, 0, "&Edit", nullptr},
        {1, kCmdEditUndo, "&Undo", "Ctrl+Z"},
        {1, S, nullptr, nullptr},
        {1, 0, "Cu&t", nullptr},
        {2, kCmdEditCutSelection, "&Selection", "Ctrl+X"},
        {2, kCmdEditCutAnnotations, "Selected &Annotations", nullptr},
        {2, kCmdEditCutOverlay1, "Overlay &1 (Red)", nullptr},
        {2, kCmdEditCutOverlay2, "Overlay &2 (Green)", nullptr},
        {2, kCmdEditCutOverlay3, "Overlay &3 (Blue)", nullptr},
        {2, kCmdEditCutOverlay4, "Overlay &4 (Yellow)", nullptr},
        {2, kCmdEditCutOverlay5, "Overlay &5 (Aqua)", nullptr},
        {1, 0, "&Copy", nullptr},
        {2, kCmdEditCopySelection, "&Selection", "Ctrl+C"},
        {2, kCmdEditCopyAnnotations, "Selected &Annotations", nullptr},
        {2, kCmdEditCopyOverlay1, "Overlay &1 (Red)", nullptr},
        {2, kCmdEditCopyOverlay2, "Overlay &2 (Green)", nullptr},
        {2, kCmdEditCopyOverlay3, "Overlay &3 (Blue)", nullptr},
        {2, kCmdEditCopyOverlay4, "Overlay &4 (Yellow)", nullptr},
        {2, kCmdEditCopyOverlay5, "Overlay &5 (Aqua)", nullptr},
        {1, 0, "&Paste", nullptr},
        {2, kCmdEditPasteToActiveWindow, "To Active &Window", "Ctrl+V"},
        {2, kCmdEditPasteToNewImage, "To &New Image Window", nullptr},
        {2, kCmdEditPasteToAnnotations, "To &Annotations", nullptr},
        {2, kCmdEditPasteToOverlay1, "To Overlay &1 (Red)", nullptr},
        {2, kCmdEditPasteToOverlay2, "To Overlay &2 (Green)", nullptr},
        {2, kCmdEditPasteToOverlay3, "To Overlay &3 (Blue)", nullptr},
        {2, kCmdEditPasteToOverlay4, "To Overlay &4 (Yellow)", nullptr},
        {2, kCmdEditPasteToOverlay5, "To Overlay &5 (Aqua)", nullptr},
        {1, 0, "C&lear", nullptr},
        {2, kCmdEditClearSelection, "&Selection", nullptr},
        {2, kCmdEditClearAnnotations, "Selected &Annotations", nullptr},
        {2, kCmdEditClearOverlay1, "Overlay &1 (Red)", nullptr},
        {2, kCmdEditClearOverlay2, "Overlay &2 (Green)", nullptr},
        {2, kCmdEditClearOverlay3, "Overlay &3 (Blue)", nullptr},
        {2, kCmdEditClearOverlay4, "Overlay &4 (Yellow)", nullptr},
        {2, kCmdEditClearOverlay5, "Overlay &5 (Aqua)", nullptr},
        {2, kCmdEditClearAllOverlays, "A&ll Overlays", nullptr},
        {1, S, nullptr, nullptr},
        {1, kCmdEditFind, "&Find...", "Ctrl+F"},
        {1, kCmdEditReplace, "R&eplace...", nullptr},
        {1, kCmdEditAgain, "A&gain", nullptr},

        {0, 0, "&View", nullptr},
        {1, 0, "&Toolbars", nullptr},
        {2, kCmdViewToolbarsAnnotation, "&Annotation", nullptr},
        {2, kCmdViewToolbarsImageProcessing, "&Image Processing", nullptr},
        {2, kCmdViewToolbarsMacro, "Ma&cro", nullptr},
        {2, kCmdViewToolbarsMeasurement, "&Measurement", nullptr},
        {2, kCmdViewToolbarsRecording, "&Recording", nullptr},
        {2, kCmdViewToolbarsStandard, "&Standard", nullptr},
        {2, kCmdViewToolbarsUser, "&User", nullptr},
        {1, kCmdViewStatusBar, "&Status Bar", nullptr},
        {1, kCmdViewGraph, "&Graph", "F7"},
        {1, S, nullptr, nullptr},
        {1, kCmdViewZoomIn, "Zoom &In", "Ctrl+1"},
        {1, kCmdViewZoomOut, "Zoom &Out", "Ctrl+2"},
        {1, kCmdViewNormalView, "Normal &View (No Zoom)", "Ctrl+0"},
        {1, S, nullptr, nullptr},
        {1, kCmdViewAnnotations, "A&nnotations", nullptr},
        {1, kCmdViewOverlay1, "Overlay &1 (Red)", nullptr},
        {1, kCmdViewOverlay2, "Overlay &2 (Green)", nullptr},
        {1, kCmdViewOverlay3, "Overlay &3 (Blue)", nullptr},
        {1, kCmdViewOverlay4, "Overlay &4 (Yellow)", nullptr},
        {1, kCmdViewOverlay5, "Overlay &5 (Aqua)", nullptr},
        {1, kCmdViewShowAllOverlays, "Sho&w All Overlays", nullptr},
        {1, kCmdViewHideAllOverlays, "&Hide All Overlays", nullptr},

        {0, 0, "&Image", nullptr},
        {1, 0, "Cali&brate", nullptr},
        {2, kCmdImageCalibrateIntensity, "&Intensity...", nullptr},
        {2, kCmdImageCalibrateDistance, "&Distance and Area...", nullptr},
        {2, kCmdImageCalibrateCopy, "&Copy Calibrations...", nullptr},
        {1, 0, "Clearfiel&d", nullptr},
        {2, kCmdImageClearfieldEqualize, "&Perform Equalization...", nullptr},
        {2, kCmdImageClearfieldGenerate, "&Generate Pseudo-Clearfield...", nullptr},
        {1, 0, "C&olor", nullptr},
        {2, kCmdImageColorToGrayScale, "Convert to &Gray Scale", nullptr},
        {2, kCmdImageColorInvert, "&Invert", nullptr},
        {2, kCmdImageColorLookupTables, "&Lookup Tables...", nullptr},
        {2, kCmdImageColorChangeResolution, "Change &Resolution (Bits per Pixel)...", nullptr},
        {2, kCmdImageColorStandardizePalette, "Standardize &Palette...", nullptr},
        {2, kCmdImageColorGammaCorrect, "Gamma &Correct...", nullptr},
        {2, kCmdImageColorHalftone, "&Halftone...", nullptr},
        {2, kCmdImageColorHue, "H&ue...", nullptr},
        {2, kCmdImageColorSaturation, "&Saturation...", nullptr},
        {2, kCmdImageColorSeparate, "Sep&arate...", nullptr},
        {1, 0, "I&ntensity", nullptr},
        {2, kCmdImageIntensityBrightness, "&Brightness...", nullptr},
        {2, kCmdImageIntensityContrast, "&Contrast...", nullptr},
        {2, kCmdImageIntensityHistogram, "&Histogram...", nullptr},
        {2, kCmdImageIntensityHistogramStretch, "Histogram &Stretch...", nullptr},
        {2, kCmdImageIntensityWindowLevel, "&Window Level...", nullptr},
        {1, 0, "&Threshold", nullptr},
        {2, kCmdImageThresholdColor, "Color T&hreshold...", "F5"},
        {2, kCmdImageThresholdIntensity, "&Intensity Threshold...", "F6"},
        {1, S, nullptr, nullptr},
        {1, kCmdImageMath, "Ima&ge Math...", nullptr},
        {1, kCmdImageCompare, "Com&pare...", nullptr},
        {1, kCmdImageDuplicate, "D&uplicate", nullptr},
        {1, 0, "&Filter", nullptr},
        {2, kCmdImageFilterStandard, "&Standard...", nullptr},
        {2, kCmdImageFilterCustom, "&Custom...", nullptr},
        {1, 0, "&Add to Image", nullptr},
        {2, kCmdImageAddAnnotations, "&Annotations", nullptr},
        {2, kCmdImageAddOverlay1, "Overlay &1 (Red)", nullptr},
        {2, kCmdImageAddOverlay2, "Overlay &2 (Green)", nullptr},
        {2, kCmdImageAddOverlay3, "Overlay &3 (Blue)", nullptr},
        {2, kCmdImageAddOverlay4, "Overlay &4 (Yellow)", nullptr},
        {2, kCmdImageAddOverlay5, "Overlay &5 (Aqua)", nullptr},
        {2, kCmdImageAddAllOverlays, "A&ll Overlays", nullptr},
        {1, S, nullptr, nullptr},
        {1, kCmdImageRestore, "Re&store", nullptr},
        {1, kCmdImageCrop, "C&rop", nullptr},
        {1, 0, "F&lip", nullptr},
        {2, kCmdImageFlipHorizontal, "Along &Horizontal Axis", nullptr},
        {2, kCmdImageFlipVertical, "Along &Vertical Axis", nullptr},
        {1, kCmdImageResample, "Resa&mple...", nullptr},
        {1, kCmdImageResize, "Resi&ze...", nullptr},
        {1, 0, "Rotat&e", nullptr},
        {2, kCmdImageRotate90, "&90 degrees (Clockwise)", nullptr},
        {2, kCmdImageRotate180, "&180 degrees", nullptr},
        {2, kCmdImageRotate270, "&270 degrees (Clockwise)", nullptr},
        {2, kCmdImageRotateAnyAngle, "&Any Angle...", nullptr},
        {1, kCmdImageSplice, "Spli&ce...", nullptr},
        {1, S, nullptr, nullptr},
        {1, kCmdImageOverlayMath, "Overla&y Math...", nullptr},
        {1, kCmdImageOverlayFilters, "O&verlay Filters...", nullptr},
        {1, 0, "Mas&k", nullptr},
        {2, kCmdImageMaskOverlay1, "With Overlay &1 (Red)", nullptr},
        {2, kCmdImageMaskOverlay2, "With Overlay &2 (Green)", nullptr},
        {2, kCmdImageMaskOverlay3, "With Overlay &3 (Blue)", nullptr},
        {2, kCmdImageMaskOverlay4, "With Overlay &4 (Yellow)", nullptr},
        {2, kCmdImageMaskOverlay5, "With Overlay &5 (Aqua)", nullptr},
        {1, S, nullptr, nullptr},
        {1, kCmdImageSnapWindow, "Snap &Window to Image", nullptr},
        {1, kCmdImageProperties, "Propert&ies...", nullptr},

        {0, 0, "M&acro", nullptr},
        {1, kCmdFileNewMacro, "&New Macro", "Ctrl+M"},
        {1, S, nullptr, nullptr},
        {1, kCmdMacroStartResume, "&Start/Resume", "F8"},
        {1, kCmdMacroPause, "&Pause", nullptr},
        {1, kCmdMacroEnd, "&End", "F9"},
        {1, S, nullptr, nullptr},
        {1, kCmdMacroStartRecording, "Start &Recording", "Shift+F8"},
        {1, kCmdMacroPauseRecording, "P&ause Recording", nullptr},
        {1, kCmdMacroStopRecording, "S&top Recording", "Shift+F9"},
        {1, S, nullptr, nullptr},
        {1, kCmdFirstLibraryMacro, "Execute Macro: Replaced", nullptr},
        {1, kCmdMacroMoreMacros, "&More Macros...", nullptr},

        {0, 0, "W&orksheet", nullptr},
        {1, kCmdWorksheetDeleteCells, "&Delete Cells...", nullptr},
        {1, kCmdWorksheetInsertCells, "&Insert Cells...", nullptr},
        {1, kCmdWorksheetGoTo, "&Go To...", "Ctrl+G"},
        {1, kCmdWorksheetFormatCells, "&Format Cells...", nullptr},
        {1, kCmdWorksheetSortSelection, "&Sort Selection...", nullptr},
        {1, kCmdWorksheetClassifyObjects, "&Classify Objects...", nullptr},

        {0, 0, "&Measurements", nullptr},
        {1, 0, "&Track", nullptr},
        {2, kCmdMeasurementsTrackEdges, "&Edges...", nullptr},
        {2, kCmdMeasurementsTrackLines, "&Lines...", nullptr},
        {1, kCmdMeasurementsCountObjects, "&Count Objects", "F11"},
        {1, kCmdMeasurementsMeasureObjects, "&Measure Objects", "F12"},
        {1, S, nullptr, nullptr},
        {1, kCmdMeasurementsShiftColumnsLeft, "Shift Columns &Left", "Ctrl+L"},
        {1, kCmdMeasurementsShiftColumnsRight, "Shift Columns &Right", "Ctrl+R"},
        {1, S, nullptr, nullptr},
        {1, kCmdMeasurementsSettings, "&Settings...", "F2"},

        {0, 0, "Mo&de", nullptr},
        {1, kCmdModeSelection, "&Selection Mode", nullptr},
        {1, kCmdModeFill, "&Fill Measurement Mode", nullptr},
        {1, kCmdModeTrace, "&Trace Measurement Mode", nullptr},
        {1, kCmdModeAnnotation, "&Annotation Mode", nullptr},
        {1, kCmdModeOverlayDraw, "Overlay &Draw Mode", nullptr},
        {1, kCmdModeOverlayGrid, "Overlay &Grid Mode", nullptr},

        {0, 0, "&Tools", nullptr},
        {1, 0, "&Annotation Tools", nullptr},
        {2, kCmdToolsAnnotationSelect, "&Select", nullptr},
        {2, kCmdToolsAnnotationArrow, "&Arrow", nullptr},
        {2, kCmdToolsAnnotationEllipse, "&Ellipse", nullptr},
        {2, kCmdToolsAnnotationFreehand, "&Freehand", nullptr},
        {2, kCmdToolsAnnotationHighlight, "&Highlight", nullptr},
        {2, kCmdToolsAnnotationLine, "&Line", nullptr},
        {2, kCmdToolsAnnotationNote, "&Note", nullptr},
        {2, kCmdToolsAnnotationPolygon, "&Polygon", nullptr},
        {2, kCmdToolsAnnotationPolylines, "P&olylines", nullptr},
        {2, kCmdToolsAnnotationRectangle, "&Rectangle", nullptr},
        {2, kCmdToolsAnnotationText, "&Text", nullptr},
        {1, kCmdToolsKeyboardPointer, "&Keyboard Pointer", nullptr},
        {1, kCmdToolsMagnifyingGlass, "&Magnifying Glass", nullptr},
        {1, 0, "Customize &Toolbar", nullptr},
        {2, kCmdToolsCustomizeAnnotation, "&Annotation...", nullptr},
        {2, kCmdToolsCustomizeImageProcessing, "&Image Processing...", nullptr},
        {2, kCmdToolsCustomizeMacro, "Ma&cro...", nullptr},
        {2, kCmdToolsCustomizeMeasurement, "&Measurement...", nullptr},
        {2, kCmdToolsCustomizeRecording, "&Recording...", nullptr},
        {2, kCmdToolsCustomizeStandard, "&Standard...", nullptr},
        {2, kCmdToolsCustomizeUser, "&User...", nullptr},
        {1, S, nullptr, nullptr},
        {1, kCmdToolsMacros, "Ma&cros...", nullptr},
        {1, kCmdToolsRunCorvane, "&Run Corvane", nullptr},
        {1, kCmdToolsRunDravix, "Run &Dravix", nullptr},
        {1, S, nullptr, nullptr},
        {1, 0, "Cursor/&Pen Size", nullptr},
        {2, kCmdFirstPenSize, "&Single Pixel", "Alt+1"},
        {2, kCmdFirstPenSize + 1, "&3x3 Window", "Alt+2"},
        {2, kCmdFirstPenSize + 2, "&5x5 Window", "Alt+3"},
        {2, kCmdFirstPenSize + 3, "&7x7 Window", "Alt+4"},
        {2, kCmdFirstPenSize + 4, "&9x9 Window", "Alt+5"},
        {2, kCmdFirstPenSize + 5, "11x11 Window", "Alt+6"},
        {2, kCmdFirstPenSize + 6, "13x13 Window", "Alt+7"},
        {2, kCmdFirstPenSize + 7, "15x15 Window", "Alt+8"},
        {2, kCmdFirstPenSize + 8, "17x17 Window", "Alt+9"},
        {2, kCmdLastPenSize, "19x19 Window", "Alt+0"},
        {1, 0, "Cursor S&hape", nullptr},
        {2, kCmdToolsCursorSquare, "&Square", nullptr},
        {2, kCmdToolsCursorRound, "&Round", nullptr},
        {1, S, nullptr, nullptr},
        {1, kCmdToolsOptions, "&Options...", "F3"},

        {0, 0, "&Window", nullptr},
        {1, kCmdWindowCascade, "&Cascade", nullptr},
        {1, kCmdWindowTile, "&Tile", nullptr},
        {1, kCmdWindowArrangeIcons, "&Arrange Icons", nullptr},
        {1, kCmdWindowCloseAll, "C&lose All", "Ctrl+A"},

        {0, 0, "&Help", nullptr},
        {1, kCmdHelpTopics, "&Help Topics", "F1"},
        {1, kCmdHelpSearch, "&Search For Help on...", nullptr},
        {1, S, nullptr, nullptr},
        {1, kCmdHelpBasicLanguage, "&Basic Language Help", nullptr},
        {1, kCmdHelpMacroEditor, "&Macro Editor Help", nullptr},
        {1, S, nullptr, nullptr},
        {1, kCmdHelpTipOfTheDay, "&Tip of the Day...", nullptr},
        {1, kCmdHelpAbout, "&About Velmora Pro...", nullptr},
    };
    // Within this table a key must belong to one command id. CCommandRouter settles clashes only
    // against ExtraAccelerators, so a second command with Ctrl+A, which Close All has here, would
    // give two actions the same shortcut, and Qt treats such a key press as ambiguous when both
    // are enabled.
    return menu;
}

// Adds second keys to commands that have one in the menu, and keys to commands without a menu row.
// Copy ends up with Ctrl+C and then Ctrl+Ins; the menu's key comes first, and Qt shows the first
// one in menus. An entry here outranks the menu table, because CCommandRouter::Action strips its
// key from other commands. If two ids listed the same key here, the later entry would win: the
// scan for the earlier id adds the key and then removes it on meeting the later one.
const std::vector<Accelerator>& ExtraAccelerators()
{
    // F1 belongs to the framework's help on the current task, not to Help Topics.
    static const std::vector<Accelerator> keys = {
        {kCmdEditCopySelection, "Ctrl+Ins"}, {kCmdEditPasteToActiveWindow, "Shift+Ins"},
        {kCmdEditCutSelection, "Shift+Del"}, {kCmdEditUndo, "Alt+Backspace"},
        {kCmdHelpCurrentTask, "F1"},         {kCmdHelpContext, "Shift+F1"},
    };
    return keys;
}

// Each row ties a bar to its buttons and to two commands, one from the Toolbars submenu of View
// and one from the Customize Toolbar submenu of Tools. A new bar needs a row in both submenus of
// MainMenu as well, or those commands have no menu entry. In a button list 0 is no command, and
// code that collects ids must skip it as AllCommandIds does. An id may stand twice in one bar, as
// kCmdFileNewMacro does in the user bar, so an id does not identify a single position.
const std::vector<ToolbarInfo>& Toolbars()
{
    // The macro bar takes the whole library range. Last - first + 1 counts both ends, so a range
    // from 200 to 209 would make 10 buttons, and a wider range lengthens the bar by itself. The
    // user bar fixes its run at 10 and does not follow such a change; the range must hold at least
    // 10 ids, or the run would go past its end. Both bars need join, because a braced list of ids
    // cannot take in a vector between plain numbers.
    static const std::vector<ToolbarInfo> bars = {
        {kStandardBar, kStandardBarName, 17, kCmdViewToolbarsStandard, kCmdToolsCustomizeStandard,
         {kCmdFileNewImage, kCmdFileOpenImage, kCmdFileSave, 0, kCmdEditCutSelection, kCmdEditCopySelection,
          kCmdEditPasteToActiveWindow, kCmdEditUndo, 0, kCmdModeSelection, kCmdModeFill, kCmdModeTrace,
          kCmdModeAnnotation, kCmdModeOverlayDraw, kCmdModeOverlayGrid, 0, kCmdFilePrint, kCmdHelpAbout,
          kCmdHelpContext, kCmdWindowCascade, kCmdWindowTile, kCmdWindowCloseAll, 0, kCmdFileAcquire,
          kCmdFileSaveAll, kCmdViewGraph, kCmdFileNewWorksheet, 0, kCmdViewOverlay1, kCmdViewOverlay2,
          kCmdViewOverlay3, kCmdViewOverlay4, kCmdViewOverlay5, kCmdViewAnnotations, 0, kCmdFileNewMacro,
          kCmdToolsKeyboardPointer, kCmdToolsMagnifyingGlass, kCmdToolsRunCorvane, kCmdToolsRunDravix,
          kCmdToolsOptions, kCmdEditClearSelection}},
        {kRecordingBar, kRecordingBar, 0, kCmdViewToolbarsRecording, kCmdToolsCustomizeRecording,
         {kCmdMacroStartRecording, 0, kCmdMacroStopRecording, kCmdMacroPauseRecording}},
        {kMacroBar, kMacroBar, 0, kCmdViewToolbarsMacro, kCmdToolsCustomizeMacro,
         join({{kCmdMacroStartResume, kCmdMacroPause, kCmdMacroEnd, 0, kCmdFileNewMacro, 0},
               libraryMacros(kCmdLastLibraryMacro - kCmdFirstLibraryMacro + 1)})},
        {kImageProcessingBar, kImageProcessingBar, 0, kCmdViewToolbarsImageProcessing,
         kCmdToolsCustomizeImageProcessing,
         {kCmdImageColorToGrayScale, 0, kCmdImageRotate90, kCmdImageRotate180, kCmdImageRotate270,
          kCmdImageRotateAnyAngle, kCmdImageFlipHorizontal, kCmdImageFlipVertical, 0, kCmdImageFilterStandard,
          kCmdImageFilterCustom, 0, kCmdImageResample, kCmdImageDuplicate, kCmdImageSplice, kCmdImageCrop,
          kCmdViewZoomIn, kCmdViewZoomOut, kCmdViewNormalView, 0, kCmdImageRestore, kCmdImageProperties,
          kCmdImageColorLookupTables, kCmdImageCalibrateDistance, kCmdImageCalibrateIntensity,
          kCmdImageThresholdIntensity, kCmdImageThresholdColor, kCmdImageMath, kCmdImageCompare,
          kCmdImageOverlayMath, kCmdImageOverlayFilters, kCmdImageSnapWindow}},
        {kAnnotationBar, kAnnotationBar, 0, kCmdViewToolbarsAnnotation, kCmdToolsCustomizeAnnotation,
         {kCmdToolsAnnotationSelect, kCmdToolsAnnotationFreehand, kCmdToolsAnnotationHighlight,
          kCmdToolsAnnotationLine, kCmdToolsAnnotationArrow, kCmdToolsAnnotationEllipse,
          kCmdToolsAnnotationRectangle, kCmdToolsAnnotationPolygon, kCmdToolsAnnotationPolylines,
          kCmdToolsAnnotationNote, kCmdToolsAnnotationText}},
        {kUserBar, kUserBar, 0, kCmdViewToolbarsUser, kCmdToolsCustomizeUser,
         join({{kCmdFileNewImage, kCmdFileOpenImage, kCmdFileSave, kCmdEditCutSelection, kCmdEditCopySelection,
                kCmdEditPasteToActiveWindow, kCmdEditUndo, kCmdModeSelection, kCmdModeFill, kCmdModeTrace,
                kCmdModeAnnotation, kCmdModeOverlayDraw, kCmdModeOverlayGrid, kCmdFilePrint, kCmdHelpAbout,
                kCmdHelpContext, kCmdWindowCascade, kCmdWindowTile, kCmdWindowCloseAll, kCmdFileAcquire,
                kCmdFileSaveAll, kCmdViewGraph, kCmdFileNewWorksheet, kCmdViewOverlay1, kCmdViewOverlay2,
                kCmdViewOverlay3, kCmdViewOverlay4, kCmdViewOverlay5, kCmdViewAnnotations, kCmdFileNewMacro,
                kCmdToolsKeyboardPointer, kCmdToolsMagnifyingGlass, kCmdToolsRunCorvane, kCmdToolsRunDravix,
                kCmdToolsOptions, kCmdEditClearSelection, 0,
                kCmdToolsAnnotationSelect, kCmdToolsAnnotationHighlight, kCmdToolsAnnotationLine,
                kCmdToolsAnnotationArrow, kCmdToolsAnnotationEllipse, kCmdToolsAnnotationRectangle,
                kCmdToolsAnnotationPolygon, kCmdToolsAnnotationPolylines, kCmdToolsAnnotationNote,
                kCmdToolsAnnotationText, 0,
                kCmdImageColorToGrayScale, kCmdNotAvailable, kCmdImageRotate90, kCmdImageRotate180,
                kCmdImageRotate270, kCmdImageRotateAnyAngle, kCmdImageFlipHorizontal, kCmdImageFlipVertical,
                kCmdImageFilterStandard, kCmdImageFilterCustom, kCmdImageResample, kCmdImageDuplicate,
                kCmdImageSplice, kCmdImageCrop, kCmdViewZoomIn, kCmdViewZoomOut, kCmdViewNormalView,
                kCmdImageRestore, kCmdImageProperties, kCmdImageColorLookupTables, kCmdImageCalibrateDistance,
                kCmdImageCalibrateIntensity, kCmdImageThresholdIntensity, kCmdImageThresholdColor,
                kCmdImageMath, kCmdImageCompare, kCmdImageOverlayMath, kCmdImageOverlayFilters,
                kCmdImageSnapWindow, 0,
                kCmdMacroStartRecording, kCmdMacroStopRecording, kCmdMacroStartResume, kCmdMacroPause,
                kCmdMacroEnd, kCmdFileNewMacro},
               libraryMacros(10),
               {0, kCmdMeasurementsTrackEdges, kCmdMeasurementsTrackLines, kCmdMeasurementsCountObjects,
                kCmdMeasurementsMeasureObjects, kCmdMeasurementsShiftColumnsLeft,
                kCmdMeasurementsShiftColumnsRight, kCmdToolsCursorSquare, kCmdToolsCursorRound,
                kCmdMeasurementsSettings}})},
        {kMeasurementBar, kMeasurementBar, 0, kCmdViewToolbarsMeasurement, kCmdToolsCustomizeMeasurement,
         {kCmdMeasurementsTrackEdges, kCmdMeasurementsTrackLines, kCmdMeasurementsCountObjects,
          kCmdMeasurementsMeasureObjects, 0, kCmdMeasurementsShiftColumnsLeft, kCmdMeasurementsShiftColumnsRight,
          0, kCmdToolsCursorSquare, kCmdToolsCursorRound, kCmdMeasurementsSettings}},
    };
    // A caller that wants a different button list must copy the row, since this one table serves
    // all callers for the whole run.
    return bars;
}

// Gathers the ids in five passes whose order does not affect the result. An id met several times
// comes out once: kCmdEditUndo stands in the menu, among the extra keys and in two toolbars. The
// result is in ascending order, not menu order, so it says nothing about where a command appears.
// Pen sizes need no pass of their own, as their menu rows are written out singly.
std::vector<int> AllCommandIds()
{
    // The set drops repeats and sorts as it goes, so no pass has to check what an earlier one
    // found.
    std::set<int> ids;
    // Testing for a positive id keeps out the headings, whose id is 0. It keeps out separators
    // only while kSeparator is not positive. CCommandRouter::UpdateAction draws the same line and
    // ignores ids of 0 or less.
    for (const MenuItem& m : MainMenu())
        if (m.id > 0)
            ids.insert(m.id);
    // The menu has a row for kCmdFirstRecentFile alone, so without this loop the rest of the range
    // would be missing. Both ends belong to it: a range from 50 to 53 adds 50, 51, 52 and 53.
    for (int id = kCmdFirstRecentFile; id <= kCmdLastRecentFile; ++id)
        ids.insert(id);
    // Here too the menu shows only the first id. The macro bar holds the full range as well, but
    // this loop keeps the list complete whatever buttons that bar is given.
    for (int id = kCmdFirstLibraryMacro; id <= kCmdLastLibraryMacro; ++id)
        ids.insert(id);
    // The copy, paste, cut and undo ids are in already from the menu. kCmdHelpCurrentTask has
    // neither a menu row nor a toolbar button, so this pass alone brings it in. Ids are not tested
    // here, so each entry must name a real command.
    for (const Accelerator& a : ExtraAccelerators())
        ids.insert(a.id);
    // Brings in commands that only a toolbar lists; kCmdNotAvailable, found in the user bar alone,
    // can come in no other way. The inner test drops just the 0 entries, so a negative id would
    // pass here, though not in the menu pass.
    for (const ToolbarInfo& t : Toolbars())
        for (int id : t.buttons)
            if (id)
                ids.insert(id);
    // Two set iterators in braces select the vector's range constructor, since they cannot be read
    // as int elements. The copy keeps the set's order: ids met as 7, 3, 7 come back as 3, 7.
    return {ids.begin(), ids.end()};
}

} // namespace CommandTable
